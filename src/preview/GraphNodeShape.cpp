/*
 * Derives a node's rows, live view and box size from the node alone. RowsOf and RowCount walk the
 * inputs by the same rule and the size is built from that count, so a change to one must be made
 * in the other, or ports and box drift apart.
 */
#include "preview/GraphNodeShape.h"

#include "animation/FloatSplineNode.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "graph/ValueNode.h"

// A multi slot with two sources gives rows 0, 1 and a free one with index -1; without sources it
// gives just the free row.
void GraphNodeShape::RowsOf(const Node& node, std::vector<NodeRow>& rows) {
    rows.clear();
    for (const Slot* slot : node.inputs) {
        if (!slot->IsMulti()) {
            rows.push_back(NodeRow{slot, -1, slot->RawSource()});
            continue;
        }
        const std::vector<Node*>& sources = slot->RawSources();
        for (size_t i = 0; i < sources.size(); ++i)
            rows.push_back(NodeRow{slot, static_cast<int>(i), sources[i]});
        rows.push_back(NodeRow{slot, -1, nullptr});
    }
}

size_t GraphNodeShape::RowCount(const Node& node) {
    size_t count = 0;
    for (const Slot* slot : node.inputs)
        count += slot->IsMulti() ? slot->RawSources().size() + 1 : 1;
    return count;
}

GraphNodeShape::LiveView GraphNodeShape::LiveViewOf(const Node& node) {
    // Tested before the type, so a spline shows its curve whatever type it reports.
    if (dynamic_cast<const FloatSplineNode*>(&node)) return LiveView::Curve;
    switch (node.GetType()) {
        case FloatType:
            return dynamic_cast<const ValueNode<FloatType>*>(&node) ? LiveView::Value
                                                                    : LiveView::None;
        case Vec3Type:
            return dynamic_cast<const ValueNode<Vec3Type>*>(&node) ? LiveView::Colour
                                                                   : LiveView::None;
        case Vec4Type:
            return dynamic_cast<const ValueNode<Vec4Type>*>(&node) ? LiveView::Colour
                                                                   : LiveView::None;
        default: return LiveView::None;
    }
}

float GraphNodeShape::LiveHeight(LiveView view) {
    switch (view) {
        case LiveView::None: return 0.0f;
        case LiveView::Curve: return RowHeight + CurveHeight;
        default: return RowHeight;
    }
}

Vec2 GraphNodeShape::SizeOf(const Node& node) { return SizeOf(node, LiveViewOf(node)); }

// Two single inputs and no live view give 22 + 36 + 0 + 6 = 64; a value node without inputs gives
// 22 + 0 + 18 + 6 = 46.
Vec2 GraphNodeShape::SizeOf(const Node& node, LiveView live) {
    return Vec2(Width, TitleHeight + RowHeight * static_cast<float>(RowCount(node)) +
                           LiveHeight(live) + Padding);
}
