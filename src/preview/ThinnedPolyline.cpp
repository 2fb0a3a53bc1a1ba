#include "preview/ThinnedPolyline.h"

#include <cmath>
#include <utility>

namespace {

// How far point lies from the segment from a to b.
float DistanceAcross(const ImVec2& point, const ImVec2& a, const ImVec2& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    float t = 0.0f;
    if (lengthSquared > 0.0f)
        t = std::fmax(
            0.0f, std::fmin(1.0f, ((point.x - a.x) * dx + (point.y - a.y) * dy) / lengthSquared));
    return std::hypot(point.x - (a.x + t * dx), point.y - (a.y + t * dy));
}

// How far point lies above or below the line through a and b, at its x.
float DistanceUpOrDown(const ImVec2& point, const ImVec2& a, const ImVec2& b) {
    if (b.x == a.x) return DistanceAcross(point, a, b);
    const float t = (point.x - a.x) / (b.x - a.x);
    return std::fabs(point.y - (a.y + t * (b.y - a.y)));
}

// Douglas-Peucker: a stretch keeps its farthest point when that lies beyond
// the tolerance, and both halves are looked at again; every dropped point is
// then within the tolerance of the segment that replaces it.
template <typename Distance>
std::vector<ImVec2> Thinned(const std::vector<ImVec2>& line, float tolerance, Distance distance) {
    if (line.size() <= 2) return line;
    std::vector<bool> kept(line.size(), false);
    kept.front() = kept.back() = true;
    std::vector<std::pair<size_t, size_t>> stretches{{0, line.size() - 1}};
    while (!stretches.empty()) {
        const auto [first, last] = stretches.back();
        stretches.pop_back();
        float farthest = -1.0f;
        size_t at = first;
        for (size_t i = first + 1; i < last; ++i) {
            const float away = distance(line[i], line[first], line[last]);
            if (away > farthest) {
                farthest = away;
                at = i;
            }
        }
        if (farthest <= tolerance) continue;
        kept[at] = true;
        stretches.push_back({first, at});
        stretches.push_back({at, last});
    }
    std::vector<ImVec2> thinned;
    for (size_t i = 0; i < line.size(); ++i)
        if (kept[i]) thinned.push_back(line[i]);
    return thinned;
}

}  // namespace

std::vector<ImVec2> ThinnedPolyline(const std::vector<ImVec2>& line, float tolerance) {
    return Thinned(line, tolerance, DistanceAcross);
}

std::vector<ImVec2> ThinnedGraph(const std::vector<ImVec2>& graph, float tolerance) {
    return Thinned(graph, tolerance, DistanceUpOrDown);
}
