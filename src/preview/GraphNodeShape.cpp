#include "preview/GraphNodeShape.h"

#include "graph/Node.h"
#include "graph/Slot.h"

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

Vec2 GraphNodeShape::SizeOf(const Node& node) {
    return Vec2(Width, TitleHeight + RowHeight * static_cast<float>(RowCount(node)) + Padding);
}
