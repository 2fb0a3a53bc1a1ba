/*
 * Turns boxes and edges into positions. Arrange splits the boxes into connected groups; for each
 * group it finds columns, orders them by neighbour ranks and stacks the boxes from (0, 0), and
 * then it packs the groups into rows. Boxes are handled by index, not id, and an index within a
 * group differs from the index in the whole list, so Arrange maps each group's results back.
 * Nothing is kept between calls and no step follows the iteration order of a hash map, so the same
 * input gives the same arrangement.
 */
#include "preview/GraphLayout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

namespace {

using GraphLayout::ColumnGap;
using GraphLayout::RowGap;

constexpr int OrderingSweeps = 4;  // down and up passes each; more gains little

struct Neighbours {
    std::vector<std::vector<int>> sources;  // by box index
    std::vector<std::vector<int>> users;
};

// Translates ids to indices and lists each accepted edge at both its ends. An edge from a box to
// itself or naming an unknown id is dropped here, so the later steps need no such test. A repeated
// edge is repeated in both lists; Columns needs the two to match, as it counts sources down
// through users.
Neighbours Connect(const std::vector<LayoutBox>& boxes, const std::vector<LayoutEdge>& edges) {
    std::unordered_map<int, int> indexOf;
    indexOf.reserve(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) indexOf.emplace(boxes[i].id, static_cast<int>(i));
    Neighbours neighbours;
    neighbours.sources.resize(boxes.size());
    neighbours.users.resize(boxes.size());
    for (const LayoutEdge& edge : edges) {
        auto from = indexOf.find(edge.from);
        auto to = indexOf.find(edge.to);
        if (from == indexOf.end() || to == indexOf.end() || from->second == to->second) continue;
        neighbours.sources[to->second].push_back(from->second);
        neighbours.users[from->second].push_back(to->second);
    }
    return neighbours;
}

// Each box's column: one past the furthest column among its sources, taken in
// topological order; when only cycles are left, the waiting box with the
// fewest unplaced sources is placed as if those were not there.
std::vector<int> Columns(const Neighbours& neighbours) {
    const size_t count = neighbours.sources.size();
    std::vector<int> column(count, 0);
    // Sources not placed yet; a box is ready when this falls to 0. With edges A to B, B to C and A
    // to C, A is ready at once, B after it and C after both, which gives columns 0, 1 and 2.
    std::vector<int> waitingFor(count);
    std::vector<bool> placed(count, false);
    std::vector<int> ready;
    for (size_t i = 0; i < count; ++i) {
        waitingFor[i] = static_cast<int>(neighbours.sources[i].size());
        if (waitingFor[i] == 0) ready.push_back(static_cast<int>(i));
    }
    size_t placedCount = 0;
    while (placedCount < count) {
        // Boxes remain but none is ready, so each is in a cycle or behind one. On a tie the lowest
        // index wins: for A to B and B to A both wait for one source, A is taken into column 0 and
        // B follows in column 1.
        if (ready.empty()) {
            int best = -1;
            for (size_t i = 0; i < count; ++i)
                if (!placed[i] && (best < 0 || waitingFor[i] < waitingFor[best]))
                    best = static_cast<int>(i);
            ready.push_back(best);
        }
        const int box = ready.back();
        ready.pop_back();
        if (placed[box]) continue;
        placed[box] = true;
        ++placedCount;
        for (int source : neighbours.sources[box])
            if (placed[source]) column[box] = std::max(column[box], column[source] + 1);
        for (int user : neighbours.users[box])
            if (!placed[user] && --waitingFor[user] == 0) ready.push_back(user);
    }
    return column;
}

// Orders each column by the mean rank of the neighbours on the side swept from.
void OrderByNeighbours(std::vector<std::vector<int>>& columns, const Neighbours& neighbours) {
    // The place of each box in its column. A column is ranked again as soon as it is sorted, so
    // the next one is ordered by the new places.
    std::vector<float> rank(neighbours.sources.size(), 0.0f);
    auto rankColumn = [&](const std::vector<int>& column) {
        for (size_t i = 0; i < column.size(); ++i) rank[column[i]] = static_cast<float>(i);
    };
    for (const auto& column : columns) rankColumn(column);
    auto sortColumn = [&](std::vector<int>& column, const std::vector<std::vector<int>>& side) {
        std::vector<float> key(column.size());
        for (size_t i = 0; i < column.size(); ++i) {
            const std::vector<int>& others = side[column[i]];
            if (others.empty()) {
                // With no neighbour on this side the box's present place is its key. Otherwise
                // neighbours at places 0 and 3 give 1.5, between the two.
                key[i] = static_cast<float>(i);
                continue;
            }
            float sum = 0.0f;
            for (int other : others) sum += rank[other];
            key[i] = sum / static_cast<float>(others.size());
        }
        std::vector<size_t> order(column.size());
        std::iota(order.begin(), order.end(), 0);
        // Stable, so boxes with equal keys keep their order instead of swapping from sweep to
        // sweep.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return key[a] < key[b]; });
        std::vector<int> sorted;
        sorted.reserve(column.size());
        for (size_t i : order) sorted.push_back(column[i]);
        column.swap(sorted);
        rankColumn(column);
    };
    for (int sweep = 0; sweep < OrderingSweeps; ++sweep) {
        for (size_t c = 1; c < columns.size(); ++c) sortColumn(columns[c], neighbours.sources);
        // Runs from the last column but one to the first. The test comes before the decrement, so
        // the body sees c at 1 or more and columns[c - 1] stays in range.
        for (size_t c = columns.size(); c-- > 1;) sortColumn(columns[c - 1], neighbours.users);
    }
}

// The layered arrangement of boxes that are all connected, from (0, 0).
std::vector<Vec2> ArrangeLayers(const std::vector<LayoutBox>& boxes,
                                const std::vector<LayoutEdge>& edges) {
    const Neighbours neighbours = Connect(boxes, edges);
    const std::vector<int> columnOf = Columns(neighbours);
    std::vector<std::vector<int>> columns;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const size_t column = static_cast<size_t>(columnOf[i]);
        if (columns.size() <= column) columns.resize(column + 1);
        columns[column].push_back(static_cast<int>(i));
    }
    OrderByNeighbours(columns, neighbours);

    std::vector<Vec2> positions(boxes.size());
    float x = 0.0f;
    for (const std::vector<int>& column : columns) {
        float width = 0.0f;
        float nextFreeY = 0.0f;
        for (int box : column) {
            // Level with the middle of its sources where that leaves no overlap.
            float wantedY = nextFreeY;
            float middle = 0.0f;
            int placedSources = 0;
            for (int source : neighbours.sources[box]) {
                if (columnOf[source] >= columnOf[box]) continue;  // an edge cut from a cycle
                middle += positions[source].y + boxes[source].size.y * 0.5f;
                ++placedSources;
            }
            // Two sources 40 high at y 0 and 64 have their middles at 20 and 84, so a box 40 high
            // wants its top at 52 - 20 = 32.
            if (placedSources > 0)
                wantedY = middle / static_cast<float>(placedSources) - boxes[box].size.y * 0.5f;
            // nextFreeY is whole, so rounding down cannot push the box back into the one above it.
            const float y = std::floor(std::max(nextFreeY, wantedY));
            positions[box] = Vec2(x, y);
            nextFreeY = y + std::ceil(boxes[box].size.y) + RowGap;
            width = std::max(width, boxes[box].size.x);
        }
        x += std::ceil(width) + ColumnGap;
    }
    return positions;
}

// The boxes joined by edges, each group as the indices of its boxes, in the
// order of their first boxes.
std::vector<std::vector<int>> Components(const std::vector<LayoutBox>& boxes,
                                         const std::vector<LayoutEdge>& edges) {
    std::unordered_map<int, int> indexOf;
    for (size_t i = 0; i < boxes.size(); ++i) indexOf.emplace(boxes[i].id, static_cast<int>(i));
    std::vector<int> parent(boxes.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](int box) {
        while (parent[box] != box) box = parent[box] = parent[parent[box]];
        return box;
    };
    for (const LayoutEdge& edge : edges) {
        auto from = indexOf.find(edge.from);
        auto to = indexOf.find(edge.to);
        if (from == indexOf.end() || to == indexOf.end()) continue;
        const int a = root(from->second), b = root(to->second);
        parent[std::max(a, b)] = std::min(a, b);  // the earlier box stays the root
    }
    std::vector<std::vector<int>> components;
    std::vector<int> componentOf(boxes.size(), -1);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int top = root(static_cast<int>(i));
        if (componentOf[top] < 0) {
            componentOf[top] = static_cast<int>(components.size());
            components.emplace_back();
        }
        components[componentOf[top]].push_back(static_cast<int>(i));
    }
    return components;
}

}  // namespace

std::vector<Vec2> GraphLayout::Arrange(const std::vector<LayoutBox>& boxes,
                                       const std::vector<LayoutEdge>& edges, Vec2 origin) {
    // Each connected group is laid out in layers on its own, and the groups
    // are placed in rows about as wide as the whole is tall, so that many
    // small groups (a generated document) make a block, not one tall column.
    std::unordered_map<int, size_t> componentOfId;
    const std::vector<std::vector<int>> components = Components(boxes, edges);
    for (size_t c = 0; c < components.size(); ++c)
        for (int box : components[c]) componentOfId.emplace(boxes[box].id, c);
    std::vector<std::vector<LayoutEdge>> componentEdges(components.size());
    // Components joined both ends of an edge into one group, so the source's group serves for the
    // edge; the other end is only tested for being known.
    for (const LayoutEdge& edge : edges) {
        auto from = componentOfId.find(edge.from);
        if (from != componentOfId.end() && componentOfId.count(edge.to))
            componentEdges[from->second].push_back(edge);
    }
    struct Placed {
        std::vector<Vec2> positions;
        Vec2 extent;
    };
    std::vector<Placed> placed;
    float area = 0.0f, widest = 0.0f;
    for (size_t c = 0; c < components.size(); ++c) {
        std::vector<LayoutBox> members;
        for (int box : components[c]) members.push_back(boxes[box]);
        Placed group{ArrangeLayers(members, componentEdges[c]), Vec2()};
        for (size_t i = 0; i < members.size(); ++i) {
            group.extent.x = std::max(group.extent.x, group.positions[i].x + members[i].size.x);
            group.extent.y = std::max(group.extent.y, group.positions[i].y + members[i].size.y);
        }
        area += (group.extent.x + ColumnGap) * (group.extent.y + RowGap);
        widest = std::max(widest, group.extent.x);
        placed.push_back(std::move(group));
    }
    // Four groups of 170 by 76 take 250 by 100 each with their gaps, 100000 in all; the root is
    // about 316 and the row width about 474. Two groups end at 420 and fit, the third would end at
    // 670 and starts a new row. The widest group is the lower bound, so a group fits a row of its
    // own.
    const float rowWidth = std::max(widest, std::sqrt(area) * 1.5f);
    std::vector<Vec2> positions(boxes.size());
    float x = 0.0f, y = 0.0f, rowHeight = 0.0f;
    for (size_t c = 0; c < components.size(); ++c) {
        const Vec2 extent = placed[c].extent;
        // The first group of a row is taken whatever its width, so no row is left empty.
        if (x > 0.0f && x + extent.x > rowWidth) {
            x = 0.0f;
            y += std::ceil(rowHeight) + 2.0f * RowGap;
            rowHeight = 0.0f;
        }
        // The members were listed in the order of components[c], so position i belongs to box
        // components[c][i].
        for (size_t i = 0; i < components[c].size(); ++i) {
            const Vec2 at = placed[c].positions[i];
            positions[components[c][i]] =
                Vec2(std::floor(origin.x) + x + at.x, std::floor(origin.y) + y + at.y);
        }
        x += std::ceil(extent.x) + ColumnGap;
        rowHeight = std::max(rowHeight, extent.y);
    }
    return positions;
}
