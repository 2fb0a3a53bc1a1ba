// Thinning the overlay's curves and waveform: the points dropped lie within
// the tolerance of what is drawn instead, and corners and peaks stay.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "preview/ThinnedPolyline.h"

namespace {

constexpr float Tolerance = 0.25f;

// How far point lies from the nearest segment of line.
float DistanceToLine(const ImVec2& point, const std::vector<ImVec2>& line) {
    float nearest = INFINITY;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const ImVec2 a = line[i], b = line[i + 1];
        const float dx = b.x - a.x, dy = b.y - a.y;
        const float lengthSquared = dx * dx + dy * dy;
        const float t =
            lengthSquared > 0.0f
                ? std::fmax(0.0f, std::fmin(1.0f, ((point.x - a.x) * dx + (point.y - a.y) * dy) /
                                                      lengthSquared))
                : 0.0f;
        nearest = std::fmin(nearest, std::hypot(point.x - a.x - t * dx, point.y - a.y - t * dy));
    }
    return nearest;
}

// The height of graph (x increasing) at x, along its straight segments.
float HeightAt(const std::vector<ImVec2>& graph, float x) {
    for (size_t i = 0; i + 1 < graph.size(); ++i)
        if (x >= graph[i].x && x <= graph[i + 1].x) {
            const float t = (x - graph[i].x) / (graph[i + 1].x - graph[i].x);
            return graph[i].y + t * (graph[i + 1].y - graph[i].y);
        }
    return NAN;
}

std::vector<ImVec2> Sampled(float (*height)(float), int count, float step) {
    std::vector<ImVec2> points;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i) * step;
        points.emplace_back(x, height(x));
    }
    return points;
}

TEST(ThinnedPolyline, AStraightOrFlatStretchKeepsOnlyItsEnds) {
    struct Case {
        const char* name;
        float (*height)(float);
    } cases[] = {{"flat", [](float) { return 40.0f; }},
                 {"rising", [](float x) { return 3.0f * x + 1.0f; }},
                 {"falling gently", [](float x) { return 80.0f - 0.01f * x; }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ImVec2> line = Sampled(c.height, 200, 2.0f);
        const std::vector<ImVec2> thinned = ThinnedPolyline(line, Tolerance);
        ASSERT_EQ(thinned.size(), 2u);
        EXPECT_EQ(thinned.front().x, line.front().x);
        EXPECT_EQ(thinned.back().y, line.back().y);
    }
}

TEST(ThinnedPolyline, CornersStayAndEveryDroppedPointLiesWithinTheTolerance) {
    struct Case {
        const char* name;
        float (*height)(float);
    } cases[] = {{"sine", [](float x) { return 30.0f + 25.0f * std::sin(x * 0.05f); }},
                 {"step", [](float x) { return x < 100.0f ? 10.0f : 50.0f; }},
                 {"sawtooth", [](float x) { return std::fmod(x, 37.0f); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<ImVec2> line = Sampled(c.height, 200, 2.0f);
        const std::vector<ImVec2> thinned = ThinnedPolyline(line, Tolerance);
        EXPECT_LT(thinned.size(), line.size());
        for (const ImVec2& point : line) EXPECT_LE(DistanceToLine(point, thinned), Tolerance);
    }
    // A step's corners are where the picture turns: both stay.
    const std::vector<ImVec2> step = ThinnedPolyline(
        Sampled([](float x) { return x < 100.0f ? 10.0f : 50.0f; }, 200, 2.0f), Tolerance);
    ASSERT_EQ(step.size(), 4u);
    EXPECT_EQ(step[1].x, 98.0f);
    EXPECT_EQ(step[2].x, 100.0f);
}

TEST(ThinnedPolyline, TwoPointsOrFewerComeBackAsTheyAre) {
    for (size_t count = 0; count <= 2; ++count) {
        std::vector<ImVec2> line;
        for (size_t i = 0; i < count; ++i) line.emplace_back(static_cast<float>(i), 5.0f);
        EXPECT_EQ(ThinnedPolyline(line, Tolerance).size(), count);
        EXPECT_EQ(ThinnedGraph(line, Tolerance).size(), count);
    }
}

TEST(ThinnedGraph, EveryColumnKeepsItsHeightWhereASlopeIsSteep) {
    // A waveform's outline, one point a pixel column: steep edges, where a
    // point can lie near the line across and still far below or above it.
    std::vector<ImVec2> graph;
    const float heights[] = {0, 0, 9, 10, 10, 1, 0, 6, 9.5f, 10, 10, 10, 3, 2.5f, 0};
    for (size_t i = 0; i < std::size(heights); ++i)
        graph.emplace_back(static_cast<float>(i) + 0.5f, heights[i]);
    const std::vector<ImVec2> thinned = ThinnedGraph(graph, Tolerance);
    EXPECT_LT(thinned.size(), graph.size());
    for (const ImVec2& column : graph)
        EXPECT_NEAR(HeightAt(thinned, column.x), column.y, Tolerance) << "at " << column.x;
}

}  // namespace
