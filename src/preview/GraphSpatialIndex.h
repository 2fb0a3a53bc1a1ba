#pragma once
// Where the boxes of the graph panel lie, bucketed in a grid of square cells
// of the canvas, so that what a view or a selection box touches is found
// from the cells it covers, not by looking at every node. Boxes are numbered
// by their place in the list given to Rebuild; it holds no node.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "math/Vec.h"

struct CanvasRect {
    Vec2 min;
    Vec2 max;
    bool Overlaps(const CanvasRect& other) const {
        return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y &&
               other.min.y <= max.y;
    }
    bool Contains(Vec2 point) const {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y;
    }
};

class GraphSpatialIndex {
public:
    explicit GraphSpatialIndex(float cellSize = 512.0f) : cellSize(cellSize) {}

    void Rebuild(const std::vector<CanvasRect>& boxes);
    // Sets found to the numbers of the boxes that overlap area, ascending.
    void Query(const CanvasRect& area, std::vector<int>& found) const;
    // The number of the topmost (last) box that contains point, or -1.
    int TopmostAt(Vec2 point) const;

private:
    static uint64_t CellKey(int64_t column, int64_t row) {
        return (static_cast<uint64_t>(column) << 32) ^ static_cast<uint32_t>(row);
    }
    int64_t CellOf(float coordinate) const;

    float cellSize;
    std::vector<CanvasRect> boxes;
    std::unordered_map<uint64_t, std::vector<int>> cells;
    mutable std::vector<uint32_t> seenInQuery;  // by box: the query that last found it
    mutable uint32_t query = 0;
};
