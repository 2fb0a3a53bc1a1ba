/*
 * Sorts boxes into the square grid cells they touch and answers area and point lookups from those
 * cells. Rebuild has to run whenever the boxes change, since both lookups read its copy. Query
 * marks found boxes with a running number kept in mutable members, so even const calls write
 * shared state.
 */
#include "preview/GraphSpatialIndex.h"

#include <algorithm>
#include <cmath>

int64_t GraphSpatialIndex::CellOf(float coordinate) const {
    // Floor, not truncation, keeps cells equal across zero: with 512 wide cells, -1 falls in cell
    // -1 and 1 in cell 0.
    return static_cast<int64_t>(std::floor(coordinate / cellSize));
}

void GraphSpatialIndex::Rebuild(const std::vector<CanvasRect>& newBoxes) {
    boxes = newBoxes;
    cells.clear();
    seenInQuery.assign(boxes.size(), 0);
    query = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const CanvasRect& box = boxes[i];
        // A box is filed in every cell it touches: x from 500 to 1100 gives columns 0, 1 and 2.
        for (int64_t column = CellOf(box.min.x); column <= CellOf(box.max.x); ++column)
            for (int64_t row = CellOf(box.min.y); row <= CellOf(box.max.y); ++row)
                cells[CellKey(column, row)].push_back(static_cast<int>(i));
    }
}

void GraphSpatialIndex::Query(const CanvasRect& area, std::vector<int>& found) const {
    found.clear();
    if (++query == 0) {  // the stamps wrapped: none may look seen
        std::fill(seenInQuery.begin(), seenInQuery.end(), 0);
        query = 1;
    }
    auto take = [&](const std::vector<int>& bucket) {
        for (int box : bucket) {
            // The stamp stops a box filed in several cells from being found twice, and Overlaps
            // drops those that merely share a cell.
            if (seenInQuery[box] == query || !boxes[box].Overlaps(area)) continue;
            seenInQuery[box] = query;
            found.push_back(box);
        }
    };
    const int64_t columns = CellOf(area.max.x) - CellOf(area.min.x) + 1;
    const int64_t rows = CellOf(area.max.y) - CellOf(area.min.y) + 1;
    if (columns * rows > static_cast<int64_t>(cells.size())) {
        // An area wider than the graph: fewer filled cells than covered ones.
        for (const auto& cell : cells) take(cell.second);
    } else {
        for (int64_t column = CellOf(area.min.x); column <= CellOf(area.max.x); ++column)
            for (int64_t row = CellOf(area.min.y); row <= CellOf(area.max.y); ++row) {
                auto cell = cells.find(CellKey(column, row));
                if (cell != cells.end()) take(cell->second);
            }
    }
    // Buckets come in cell or hash order, so the ascending order has to be made here.
    std::sort(found.begin(), found.end());
}

int GraphSpatialIndex::TopmostAt(Vec2 point) const {
    // One cell is enough, as a box that contains the point was also filed in the point's cell.
    auto cell = cells.find(CellKey(CellOf(point.x), CellOf(point.y)));
    if (cell == cells.end()) return -1;
    int topmost = -1;
    for (int box : cell->second)
        if (box > topmost && boxes[box].Contains(point)) topmost = box;
    return topmost;
}
