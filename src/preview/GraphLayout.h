#pragma once
// The graph panel's automatic arrangement: a layered layout from left to
// right. Every node goes to a column one further right than the furthest of
// the nodes it draws from, the nodes of a column are ordered by where their
// neighbours lie to reduce crossing wires, and the boxes of a column are
// stacked without overlapping. A cycle is cut at one of its edges. Groups of
// nodes with no wire between them are laid out apart, side by side in rows
// about as wide as the whole is tall. It is a function of boxes and edges
// only: it reads no node and moves nothing.
#include <vector>

#include "math/Vec.h"

struct LayoutBox {
    int id = -1;
    Vec2 size;  // width and height in canvas units
};

struct LayoutEdge {
    int from = -1;  // the source
    int to = -1;    // the node that draws from it
};

namespace GraphLayout {

constexpr float ColumnGap = 80.0f;
constexpr float RowGap = 24.0f;

// The top-left corner of each box (in the order of boxes), whole numbers, the
// arrangement's top-left at origin. Edges naming an id not among boxes are ignored.
std::vector<Vec2> Arrange(const std::vector<LayoutBox>& boxes, const std::vector<LayoutEdge>& edges,
                          Vec2 origin);

}  // namespace GraphLayout
