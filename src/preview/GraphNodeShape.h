#pragma once
// The box a node is drawn as in the graph panel, in canvas units at 100 %:
// a title bar with the output port at its right end, then one row per input
// (a multi slot has a row per source and a free one), each with its port at
// the left edge; below them, on a value node, its live value (a curve on a
// spline). Shared by the drawing, the hit tests and the layout so that all
// three agree on where a port is.
#include <vector>

#include "math/Vec.h"

class Node;
class Slot;

struct NodeRow {
    const Slot* slot = nullptr;
    int sourceIndex = -1;  // the source's place on a multi slot; -1 on a single slot or a free port
    Node* source = nullptr;  // as connected (a value slot's default node included), or null
};

namespace GraphNodeShape {

constexpr float Width = 170.0f;
constexpr float TitleHeight = 22.0f;
constexpr float RowHeight = 18.0f;
constexpr float Padding = 6.0f;
constexpr float PortRadius = 5.0f;
constexpr float CurveHeight = 44.0f;  // a spline's curve around the playhead

// What a node shows below its rows while the production plays.
enum class LiveView { None, Value, Colour, Curve };
LiveView LiveViewOf(const Node& node);
float LiveHeight(LiveView view);

// Replaces rows with the input rows of node, top to bottom.
void RowsOf(const Node& node, std::vector<NodeRow>& rows);
size_t RowCount(const Node& node);
// A box's size; LiveViewOf(node) as given, for a caller that has it.
Vec2 SizeOf(const Node& node);
Vec2 SizeOf(const Node& node, LiveView live);
// The top of the live view below the rows.
inline float LiveTop(Vec2 topLeft, size_t rowCount) {
    return topLeft.y + TitleHeight + RowHeight * static_cast<float>(rowCount);
}
inline Vec2 OutputPort(Vec2 topLeft) {
    return Vec2(topLeft.x + Width, topLeft.y + TitleHeight * 0.5f);
}
inline Vec2 InputPort(Vec2 topLeft, size_t row) {
    return Vec2(topLeft.x, topLeft.y + TitleHeight + RowHeight * (static_cast<float>(row) + 0.5f));
}

}  // namespace GraphNodeShape
