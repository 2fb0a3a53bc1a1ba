// The graph panel's pieces that need no ImGui: the layered layout, the
// spatial index against a scan of every box, and the add-node menu's filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "graph/NodeType.h"
#include "preview/AddNodeMenu.h"
#include "preview/GraphLayout.h"
#include "preview/GraphSpatialIndex.h"

namespace {

CanvasRect RectAt(Vec2 topLeft, Vec2 size) {
    return CanvasRect{topLeft, Vec2(topLeft.x + size.x, topLeft.y + size.y)};
}

bool Overlap(const CanvasRect& a, const CanvasRect& b) {
    // The comparisons are strict, so boxes that merely share an edge do not overlap: one ending at
    // x 10 and another starting at 10 pass.
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// The two lists run in parallel: rects[i] is where boxes[i] was put.
struct Arranged {
    std::vector<LayoutBox> boxes;
    std::vector<CanvasRect> rects;
};

Arranged Arrange(std::vector<LayoutBox> boxes, const std::vector<LayoutEdge>& edges) {
    // The positions come back in the order of the boxes, and the last argument is the top-left
    // corner the arrangement is to start from, which the first test checks.
    const std::vector<Vec2> positions = GraphLayout::Arrange(boxes, edges, Vec2(100.0f, 50.0f));
    Arranged result{boxes, {}};
    for (size_t i = 0; i < boxes.size(); ++i)
        result.rects.push_back(RectAt(positions[i], boxes[i].size));
    return result;
}

const CanvasRect& RectOf(const Arranged& arranged, int id) {
    for (size_t i = 0; i < arranged.boxes.size(); ++i)
        if (arranged.boxes[i].id == id) return arranged.rects[i];
    // The caller gets a reference, so the fallback is static and outlives the call. ADD_FAILURE
    // records the missing box without stopping the test, which goes on with this empty rectangle.
    static const CanvasRect none;
    ADD_FAILURE() << "no box " << id;
    return none;
}

void ExpectNoOverlaps(const Arranged& arranged) {
    // Compares every pair once, which is fine for a handful of boxes; the test with two thousand
    // uses the spatial index instead.
    for (size_t i = 0; i < arranged.rects.size(); ++i)
        for (size_t j = i + 1; j < arranged.rects.size(); ++j)
            EXPECT_FALSE(Overlap(arranged.rects[i], arranged.rects[j]))
                << arranged.boxes[i].id << " and " << arranged.boxes[j].id;
}

TEST(GraphLayout, PutsEverySourceLeftOfItsUsersWithoutOverlappingBoxes) {
    // Two chains sharing a source, a node with three inputs, boxes of several
    // heights, an isolated node and an edge to a node that is not laid out.
    const std::vector<LayoutBox> boxes = {{10, {170, 60}}, {11, {170, 120}}, {12, {170, 40}},
                                          {13, {200, 90}}, {14, {170, 60}},  {15, {170, 200}},
                                          {16, {120, 30}}, {17, {170, 60}}};
    // Box 15 is read into directly from 10 but also through 10, 11, 12, so it has to stand right
    // of the longest chain and not just one column after 10. The edge from 99 names a box that
    // does not exist and must simply be ignored.
    const std::vector<LayoutEdge> edges = {{10, 11}, {11, 12}, {10, 13}, {13, 15}, {12, 15},
                                           {14, 15}, {16, 17}, {99, 17}, {10, 15}};
    const Arranged arranged = Arrange(boxes, edges);
    for (const LayoutEdge& edge : edges) {
        if (edge.from == 99) continue;
        SCOPED_TRACE(std::to_string(edge.from) + " -> " + std::to_string(edge.to));
        EXPECT_LT(RectOf(arranged, edge.from).max.x, RectOf(arranged, edge.to).min.x);
    }
    ExpectNoOverlaps(arranged);
    float left = 1e9f, top = 1e9f;
    for (const CanvasRect& rect : arranged.rects) {
        left = std::min(left, rect.min.x);
        top = std::min(top, rect.min.y);
        EXPECT_EQ(rect.min.x, std::floor(rect.min.x)) << "documents store whole numbers";
        EXPECT_EQ(rect.min.y, std::floor(rect.min.y));
    }
    EXPECT_EQ(left, 100.0f) << "the arrangement starts at its origin";
    EXPECT_EQ(top, 50.0f);
}

TEST(GraphLayout, OrdersAColumnSoThatWiresDoNotCross) {
    // Listed in an order whose wires would cross: 3 reads the lower source, 4
    // the upper one, and 5 both.
    const std::vector<LayoutBox> boxes = {
        {1, {100, 40}}, {2, {100, 40}}, {3, {100, 40}}, {4, {100, 40}}, {5, {100, 40}}};
    const Arranged arranged = Arrange(boxes, {{2, 3}, {1, 4}, {1, 5}, {2, 5}});
    // Either source may be the upper one, so the test fixes no positions. It asks only that 4,
    // which reads 1, and 3, which reads 2, stand in the same order as their sources.
    const bool sourcesDown = RectOf(arranged, 1).min.y < RectOf(arranged, 2).min.y;
    const bool usersDown = RectOf(arranged, 4).min.y < RectOf(arranged, 3).min.y;
    EXPECT_EQ(sourcesDown, usersDown) << "each user on the side of its own source";
    ExpectNoOverlaps(arranged);
}

TEST(GraphLayout, PlacesUnconnectedGroupsSideBySideInABlock) {
    // A generated document: a thousand pairs, each a float read by one node.
    std::vector<LayoutBox> boxes;
    std::vector<LayoutEdge> edges;
    for (int pair = 0; pair < 1000; ++pair) {
        // Even ids are the sources and the odd id that follows is the reader, so pair 3 is the
        // edge from 6 to 7 and no pair touches another.
        boxes.push_back({2 * pair, {170, 28}});
        boxes.push_back({2 * pair + 1, {170, 82}});
        edges.push_back({2 * pair, 2 * pair + 1});
    }
    const Arranged arranged = Arrange(boxes, edges);
    CanvasRect all = arranged.rects.front();
    for (const CanvasRect& rect : arranged.rects) {
        all.max.x = std::max(all.max.x, rect.max.x);
        all.max.y = std::max(all.max.y, rect.max.y);
    }
    const float aspect = (all.max.x - all.min.x) / (all.max.y - all.min.y);
    // The bounds rule out one long column: a thousand readers 82 high, stacked without overlap,
    // would be over 82000 tall and only a few boxes wide. One long row fails at the other bound.
    EXPECT_GT(aspect, 0.5f);
    EXPECT_LT(aspect, 4.0f);
    for (const LayoutEdge& edge : edges)
        EXPECT_LT(RectOf(arranged, edge.from).max.x, RectOf(arranged, edge.to).min.x);
    // Checking all pairs of 2000 boxes would take about two million comparisons; the index narrows
    // each box down to its neighbours.
    GraphSpatialIndex index;
    index.Rebuild(arranged.rects);
    std::vector<int> touching;
    for (size_t i = 0; i < arranged.rects.size(); ++i) {
        index.Query(arranged.rects[i], touching);
        for (int other : touching) {
            // A query with a box's own rectangle finds that box too, so it is passed over.
            if (other == static_cast<int>(i)) continue;
            EXPECT_FALSE(Overlap(arranged.rects[i], arranged.rects[other]))
                << i << " and " << other;
        }
    }
}

TEST(GraphLayout, CutsACycleAndStillPlacesEveryBoxApart) {
    const std::vector<LayoutBox> boxes = {
        {1, {170, 50}}, {2, {170, 50}}, {3, {170, 50}}, {4, {170, 50}}};
    const Arranged arranged = Arrange(boxes, {{1, 2}, {2, 3}, {3, 1}, {3, 4}});
    ExpectNoOverlaps(arranged);
    // In the cycle 1, 2, 3 at least one wire has to run backwards, and which one is left open. The
    // wire from 3 to 4 is outside the cycle and must still run left to right.
    EXPECT_LT(RectOf(arranged, 3).max.x, RectOf(arranged, 4).min.x);
}

TEST(GraphSpatialIndex, FindsWhatAScanOfEveryBoxFinds) {
    // The fixed seed gives the same boxes and points on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-3000.0f, 3000.0f);
    std::uniform_real_distribution<float> extent(10.0f, 700.0f);
    std::vector<CanvasRect> boxes;
    for (int i = 0; i < 400; ++i)
        boxes.push_back(
            RectAt(Vec2(place(random), place(random)), Vec2(extent(random), extent(random))));
    GraphSpatialIndex index(256.0f);
    index.Rebuild(boxes);
    const CanvasRect areas[] = {
        RectAt(Vec2(-100, -100), Vec2(200, 200)),       // around the origin, across cells
        RectAt(Vec2(-1e6f, -1e6f), Vec2(2e6f, 2e6f)),   // wider than the graph
        RectAt(Vec2(5000, 5000), Vec2(10, 10)),         // beyond every box
        RectAt(Vec2(-2999, 1200.5f), Vec2(3.5f, 900)),  // a thin strip
    };
    std::vector<int> found;
    for (const CanvasRect& area : areas) {
        std::vector<int> scanned;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].Overlaps(area)) scanned.push_back(static_cast<int>(i));
        index.Query(area, found);
        // The vectors are compared whole, so Query must return each index once and in ascending
        // order. As found is reused for every area, Query must also discard what the previous call
        // left in it.
        EXPECT_EQ(found, scanned);
    }
    for (int probe = 0; probe < 200; ++probe) {
        const Vec2 point(place(random), place(random));
        // Later boxes lie over earlier ones, so the last box containing the point wins, and -1
        // stands for a point on no box.
        int topmost = -1;
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].Contains(point)) topmost = static_cast<int>(i);
        EXPECT_EQ(index.TopmostAt(point), topmost);
    }
}

TEST(AddNodeMenu, OffersClassesByNameThenByFit) {
    const std::vector<CatalogueClass> catalogue = {
        {"Camera", CameraType, {{"Field of view", FloatType}}},
        {"Float", FloatType, {}},
        {"Floats To Vec3", Vec3Type, {{"X", FloatType}, {"Y", FloatType}, {"Z", FloatType}}},
        {"Graph", GraphType, {{"nodes", AnyType}}},
        {"Scene", SceneType, {{"Drawables", DrawableType}, {"Camera", CameraType}}},
        {"Vec3", Vec3Type, {}},
    };
    auto names = [](const std::vector<MenuChoice>& offered) {
        std::vector<std::string> result;
        // Each offer becomes "class:slot" for easy comparison; the part after the colon is empty
        // when the fit did not ask for a slot.
        for (const MenuChoice& choice : offered)
            result.push_back(choice.className + ":" + choice.slotName);
        return result;
    };
    using Need = ClassFit::Need;
    struct Case {
        const char* filter;
        ClassFit fit;
        std::vector<std::string> offered;
    };
    // A slot that takes any node fits every type, which is why Graph is offered for both a float
    // and a camera. A class with several fitting slots appears once with the first, so "Floats To
    // Vec3" comes with X. Text and fit must both hold: "cam" finds Camera, but that gives no
    // float, so nothing is offered.
    const Case cases[] = {
        {"vec3", {}, {"Vec3:", "Floats To Vec3:"}},  // the exact name first, any case
        {"FL", {}, {"Float:", "Floats To Vec3:"}},
        {"",
         {Need::TakesType, FloatType},
         {"Camera:Field of view", "Floats To Vec3:X", "Graph:nodes"}},
        {"", {Need::TakesType, CameraType}, {"Graph:nodes", "Scene:Camera"}},
        {"", {Need::GivesType, Vec3Type}, {"Floats To Vec3:", "Vec3:"}},
        {"cam", {Need::GivesType, FloatType}, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.filter);
        EXPECT_EQ(names(AddNodeMenu::Offered(catalogue, test.filter, test.fit)), test.offered);
    }
}

}  // namespace
