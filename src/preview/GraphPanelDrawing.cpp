/*
 * Paints one frame of the node graph into an ImGui draw list. Draw asks the spatial index for the
 * boxes in view, stamps them with the frame number, then paints in layers: wires, then each box
 * with its text, live value and dimming, then the gesture. Boxes go by their number in boxes,
 * which also indexes visibleStamp and reached, so the three must match in length and order. Nodes
 * are looked up by id in each frame, never held. Positions stay in canvas units until
 * CanvasToScreen; font sizes and insets are multiplied by zoom here.
 */
#include "preview/GraphPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "animation/FloatSplineNode.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "graph/ValueSlot.h"
#include "preview/GraphStyle.h"
#include "preview/SplinePreview.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"

// The drawing half of the graph panel: boxes, wires, live values, the gesture
// under way and the refusal sentence, from what Refresh read of the nodes.

namespace {

constexpr float TextZoom = 0.55f;       // below it, text would be unreadable
constexpr float CurvedWireZoom = 0.5f;  // below it, wires are straight lines
constexpr ImU32 BodyColour = IM_COL32(32, 32, 38, 235);
constexpr ImU32 BorderColour = IM_COL32(90, 90, 100, 255);
constexpr ImU32 SelectedColour = IM_COL32(255, 190, 60, 255);
constexpr ImU32 TextColour = IM_COL32(235, 235, 235, 255);
constexpr ImU32 WireColour = IM_COL32(200, 200, 210, 200);
constexpr ImU32 BoxColour = IM_COL32(120, 170, 255, 60);
constexpr ImU32 RefusalColour = IM_COL32(255, 120, 110, 255);
constexpr ImU32 DimmedColour = IM_COL32(0, 0, 0, 130);  // over a node no active clip reaches
constexpr ImU32 CurveColour = IM_COL32(120, 230, 140, 255);
constexpr ImU32 PlayheadColour = IM_COL32(255, 80, 80, 255);
// DrawCurve divides by the number of samples less one, so this must stay above 1.
constexpr size_t CurveSamples = 48;

// A value slot's default as text ("0.50", "0.2 0.3 0.4"), or "" for another slot.
std::string DefaultText(const Slot& slot) {
    if (!slot.UsesDefault()) return std::string();
    // Starts empty so that a slot matching none of the casts gives "". snprintf cuts a very long
    // number at the buffer's end instead of running past it.
    char text[64] = "";
    if (auto* value = dynamic_cast<const ValueSlot<FloatType>*>(&slot)) {
        std::snprintf(text, sizeof text, "%.2f", value->Default());
    } else if (auto* vector = dynamic_cast<const ValueSlot<Vec3Type>*>(&slot)) {
        const auto& v = vector->Default();
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f", v.x, v.y, v.z);
    } else if (auto* vector4 = dynamic_cast<const ValueSlot<Vec4Type>*>(&slot)) {
        const auto& v = vector4->Default();
        std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", v.x, v.y, v.z, v.w);
    }
    return text;
}

}  // namespace

void GraphPanel::Draw(const PanelContext& context, ImDrawList& drawList) {
    // The view in canvas units, as the index holds its boxes. At zoom 2 an 800 by 600 pixel canvas
    // covers 400 by 300 units.
    const CanvasRect view{
        ScreenToCanvas(canvasOrigin),
        ScreenToCanvas(ImVec2(canvasOrigin.x + canvasSize.x, canvasOrigin.y + canvasSize.y))};
    index.Query(view, visible);
    if (gesture == Gesture::MoveNodes) {
        // Nodes being moved show at their new place, wherever the index has them.
        for (int id : movedIds) {
            auto found = boxOf.find(id);
            if (found != boxOf.end()) visible.push_back(static_cast<int>(found->second));
        }
        // A moved box may also have been found by the index, and unique drops only neighbouring
        // repeats, hence the sort. With 2 and 5 found and 5 and 7 moved, 2 5 5 7 becomes 2 5 7.
        // Drawn twice, the translucent body would look denser.
        std::sort(visible.begin(), visible.end());
        visible.erase(std::unique(visible.begin(), visible.end()), visible.end());
    }
    // When the counter wraps to 0, stamps left from long ago could equal a new frame's number, and
    // 0 is what cleared entries hold. Clearing them all and going on from 1 keeps both from
    // passing as visible.
    if (++frameStamp == 0) {
        std::fill(visibleStamp.begin(), visibleStamp.end(), 0);
        frameStamp = 1;
    }
    // Makes "is this box in view" a single comparison with no clearing between frames. DrawWires
    // reads the stamps, so they must be set before it runs.
    for (int box : visible) visibleStamp[box] = frameStamp;
    FindReached(context);
    DrawWires(drawList);
    drawnIds.clear();
    const bool text = zoom >= TextZoom;
    for (int number : visible) {
        const Box& box = boxes[number];
        const Vec2 topLeft = DrawnTopLeft(box.id);
        DrawBox(drawList, box, context.selection.Contains(box.id));
        drawnIds.push_back(box.id);
        // Below the text zoom no node is looked up in this loop. A box whose id the directory no
        // longer finds still gets its frame and ports, only without text or value.
        Node* node = text ? context.directory.Find(box.id) : nullptr;
        if (node) {
            DrawText(drawList, *node, topLeft);
            DrawLive(drawList, *node, box, topLeft);
        }
        // reachKnown has to be tested first: without a movie FindReached returns before it sizes
        // reached. The veil comes after the text so that it darkens that too.
        if (reachKnown && !reached[number])
            drawList.AddRectFilled(
                CanvasToScreen(topLeft),
                CanvasToScreen(Vec2(topLeft.x + box.rect.max.x - box.rect.min.x,
                                    topLeft.y + box.rect.max.y - box.rect.min.y)),
                DimmedColour);
    }
    DrawGesture(context, drawList);
}

void GraphPanel::DrawWire(ImDrawList& drawList, Vec2 from, Vec2 to, uint32_t colour) const {
    const ImVec2 start = CanvasToScreen(from);
    const ImVec2 end = CanvasToScreen(to);
    const float thickness = std::max(1.0f, 2.0f * zoom);
    if (zoom < CurvedWireZoom) {
        drawList.AddLine(start, end, colour, thickness);
        return;
    }
    // How far the control points lie right of the start and left of the end: half the horizontal
    // distance, but at least 30 units zoomed. At zoom 1, ends 200 pixels apart bend by 100, ends
    // 20 apart by 30. The absolute value lets a wire running backwards still leave rightwards and
    // arrive from the left.
    const float bend = std::max(30.0f * zoom, std::fabs(end.x - start.x) * 0.5f);
    drawList.AddBezierCubic(start, ImVec2(start.x + bend, start.y), ImVec2(end.x - bend, end.y),
                            end, colour, thickness, 16);
}

void GraphPanel::DrawWires(ImDrawList& drawList) {
    // Both ends are worked out from DrawnTopLeft at each draw, so wires follow their boxes while
    // these are being dragged.
    auto draw = [&](const Wire& wire) {
        DrawWire(drawList, GraphNodeShape::OutputPort(DrawnTopLeft(boxes[wire.sourceBox].id)),
                 GraphNodeShape::InputPort(DrawnTopLeft(boxes[wire.userBox].id), wire.row),
                 WireColour);
    };
    for (int number : visible) {
        // A visible user draws all its incoming wires, wherever their sources are. The loop over
        // outputs therefore takes only users without this frame's stamp, and no wire is drawn
        // twice.
        for (const Wire& wire : boxes[number].inputs) draw(wire);
        // Wires to users off the view, which their own rows do not draw.
        for (const Wire& wire : boxes[number].outputs)
            if (visibleStamp[wire.userBox] != frameStamp) draw(wire);
    }
}

// Works from the cached box alone, so it needs no node at any zoom. The rect gives only the size,
// as it keeps the old place during a move; the position comes from DrawnTopLeft.
void GraphPanel::DrawBox(ImDrawList& drawList, const Box& box, bool selected) {
    const Vec2 topLeft = DrawnTopLeft(box.id);
    const ImVec2 min = CanvasToScreen(topLeft);
    const ImVec2 max = CanvasToScreen(Vec2(topLeft.x + box.rect.max.x - box.rect.min.x,
                                           topLeft.y + box.rect.max.y - box.rect.min.y));
    drawList.AddRectFilled(min, max, BodyColour);
    drawList.AddRectFilled(min, ImVec2(max.x, min.y + GraphNodeShape::TitleHeight * zoom),
                           box.titleColour);
    // A border only where it shows: zoomed out, the body's edge is enough.
    if (selected || zoom >= TextZoom)
        drawList.AddRect(min, max, selected ? SelectedColour : BorderColour, 0.0f, 0,
                         selected ? 2.0f : 1.0f);
    const bool round = zoom >= TextZoom;
    // The floor of 1.5 pixels keeps ports visible when zoomed far out.
    const float radius = std::max(1.5f, GraphNodeShape::PortRadius * zoom);
    auto port = [&](Vec2 at, ImU32 colour) {
        const ImVec2 centre = CanvasToScreen(at);
        if (round) drawList.AddCircleFilled(centre, radius, colour, 10);
        else
            drawList.AddRectFilled(ImVec2(centre.x - radius, centre.y - radius),
                                   ImVec2(centre.x + radius, centre.y + radius), colour);
    };
    port(GraphNodeShape::OutputPort(topLeft), box.outputColour);
    for (size_t i = 0; i < box.rowColours.size(); ++i)
        port(GraphNodeShape::InputPort(topLeft, i), box.rowColours[i]);
}

void GraphPanel::DrawText(ImDrawList& drawList, const Node& node, Vec2 topLeft) {
    const Vec2 size = GraphNodeShape::SizeOf(node);
    const ImVec2 min = CanvasToScreen(topLeft);
    const ImVec2 max = CanvasToScreen(Vec2(topLeft.x + size.x, topLeft.y + size.y));
    ImFont* font = ImGui::GetFont();
    const float fontSize = ImGui::GetFontSize() * zoom;
    // Given to AddText as its fine clip rectangle, this cuts long names at the box's edge; the
    // wrap width of 0 keeps them on one line.
    const ImVec4 clip(min.x, min.y, max.x, max.y);
    const std::string title =
        node.GetName().empty() ? NodeDirectory::ClassName(node) : node.GetName();
    const float inset = 4.0f * zoom;
    drawList.AddText(font, fontSize, ImVec2(min.x + inset, min.y + 3.0f * zoom), TextColour,
                     title.c_str(), nullptr, 0.0f, &clip);
    // rows is a scratch member that DrawGesture refills as well, so its contents hold only until
    // the next RowsOf.
    GraphNodeShape::RowsOf(node, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ImVec2 rowAt = CanvasToScreen(
            Vec2(topLeft.x + GraphNodeShape::PortRadius * 2.0f,
                 topLeft.y + GraphNodeShape::TitleHeight + GraphNodeShape::RowHeight * i + 2.0f));
        std::string label = rows[i].slot->Name();
        // A multi slot's row without a source is the free place for another one. A slot "clips"
        // with two sources and a free row reads "clips", "clips", "clips +".
        if (rows[i].slot->IsMulti() && rows[i].sourceIndex < 0) label += " +";
        const std::string value =
            rows[i].slot->IsMulti() ? std::string() : DefaultText(*rows[i].slot);
        if (!value.empty()) label += "  " + value;
        drawList.AddText(font, fontSize, rowAt, TextColour, label.c_str(), nullptr, 0.0f, &clip);
    }
}

void GraphPanel::DrawGesture(const PanelContext& context, ImDrawList& drawList) {
    const ImGuiIO& io = ImGui::GetIO();
    const Vec2 pointer = ScreenToCanvas(io.MousePos);
    if (gesture == Gesture::BoxSelect) {
        const ImVec2 corner = CanvasToScreen(gestureStart);
        drawList.AddRectFilled(corner, io.MousePos, BoxColour);
        drawList.AddRect(corner, io.MousePos, IM_COL32(120, 170, 255, 200));
    }
    if (gesture == Gesture::Wire) {
        Vec2 end;
        // Dragged from an output or lifted off a wired input, the wire hangs from the source's
        // output and its loose end follows the pointer. From an unwired input the pointer stands
        // in for the source, so it is passed as the start and the curve bends the right way.
        if (wireFrom.output || wireFrom.sourceId >= 0) {
            const int sourceId = wireFrom.output ? wireFrom.id : wireFrom.sourceId;
            if (BoxOf(sourceId))
                DrawWire(drawList, GraphNodeShape::OutputPort(DrawnTopLeft(sourceId)), pointer,
                         SelectedColour);
        } else if (const Node* node = context.directory.Find(wireFrom.id)) {
            // wireFrom names its port by slot and source index, not by row number, so the row is
            // found again among the node's present rows.
            GraphNodeShape::RowsOf(*node, rows);
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].slot->Name() == wireFrom.slotName &&
                    rows[i].sourceIndex == wireFrom.sourceIndex)
                    end = GraphNodeShape::InputPort(DrawnTopLeft(wireFrom.id), i);
            DrawWire(drawList, pointer, end, SelectedColour);
        }
    }
    if (!refusal.empty()) {
        // The foreground list is drawn over all windows and is not clipped to the canvas, so a
        // sentence near the edge stays readable.
        ImDrawList& front = *ImGui::GetForegroundDrawList();
        const ImVec2 at(refusalAt.x + 16.0f, refusalAt.y + 8.0f);
        const ImVec2 extent = ImGui::CalcTextSize(refusal.c_str());
        front.AddRectFilled(ImVec2(at.x - 4.0f, at.y - 2.0f),
                            ImVec2(at.x + extent.x + 4.0f, at.y + extent.y + 2.0f),
                            IM_COL32(20, 20, 20, 230));
        front.AddText(at, RefusalColour, refusal.c_str());
    }
}

void GraphPanel::FindReached(const PanelContext& context) {
    reachKnown = context.movie != nullptr;
    if (!reachKnown) return;
    std::vector<int> activeIds;
    std::vector<Node*> activeClips;
    for (Node* clip : context.movie->clips.RawSources()) {
        auto* clipNode = dynamic_cast<ClipNode*>(clip);
        if (!clipNode || !clipNode->IsActiveAt(context.beat)) continue;
        activeIds.push_back(context.directory.IdOf(clip));
        activeClips.push_back(clip);
    }
    // The walk over the inputs is repeated only when the set of active clips changes or the marks
    // are stale; a playhead moving within the same clips reuses them. Since reached goes by box
    // number, reachedStale must be raised whenever boxes is rebuilt, or equal clip ids would keep
    // marks for the old numbering.
    if (!reachedStale && activeIds == activeClipIds) return;
    reachedStale = false;
    activeClipIds = activeIds;
    reached.assign(boxes.size(), false);
    std::vector<Node*> collected;
    for (Node* clip : activeClips) CollectNodes(clip, CollectMode::Inputs, collected);
    auto mark = [&](const Node* node) {
        auto box = boxOf.find(context.directory.IdOf(node));
        if (box != boxOf.end()) reached[box->second] = true;
    };
    for (const Node* node : collected) mark(node);
    // The walk runs from the clips down to their inputs, while the movie is the user of the clips,
    // so it is marked separately.
    mark(context.movie);  // it plays them
}

// Shows the value below the input rows: a swatch with its numbers for a colour, "= 0.500" for a
// float, and for a curve the samples one row further down.
void GraphPanel::DrawLive(ImDrawList& drawList, Node& node, const Box& box, Vec2 topLeft) {
    using GraphNodeShape::LiveView;
    // Read from the node itself before its value is: the casts below rely on it.
    if (box.live == LiveView::None || GraphNodeShape::LiveViewOf(node) != box.live) return;
    const float top = GraphNodeShape::LiveTop(topLeft, box.rowColours.size());
    const ImVec2 textAt =
        CanvasToScreen(Vec2(topLeft.x + GraphNodeShape::PortRadius * 2.0f, top + 2.0f));
    const ImVec2 boxMin = CanvasToScreen(topLeft);
    const ImVec2 boxMax = CanvasToScreen(
        Vec2(topLeft.x + GraphNodeShape::Width, topLeft.y + box.rect.max.y - box.rect.min.y));
    const ImVec4 clip(boxMin.x, boxMin.y, boxMax.x, boxMax.y);
    ImFont* font = ImGui::GetFont();
    const float fontSize = ImGui::GetFontSize() * zoom;
    char text[80] = "";
    if (box.live == LiveView::Colour) {
        ImVec4 colour(0.0f, 0.0f, 0.0f, 1.0f);
        // The cast in the else branch is unchecked, so the Colour view may be given only to Vec3
        // and Vec4 nodes.
        if (node.GetType() == Vec3Type) {
            const Vec3 value = *static_cast<ValueNode<Vec3Type>&>(node).GetValue();
            colour = ImVec4(value.x, value.y, value.z, 1.0f);
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f", value.x, value.y, value.z);
        } else {
            const Vec4 value = *static_cast<ValueNode<Vec4Type>&>(node).GetValue();
            colour = ImVec4(value.x, value.y, value.z, value.w);
            std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", value.x, value.y, value.z,
                          value.w);
        }
        const ImVec2 swatchMax(textAt.x + 28.0f * zoom,
                               textAt.y + (GraphNodeShape::RowHeight - 4.0f) * zoom);
        // The conversion clamps each channel to 0..1: a red of 2.50 fills the swatch like 1.00,
        // while the text keeps the real number.
        drawList.AddRectFilled(textAt, swatchMax, ImGui::ColorConvertFloat4ToU32(colour));
        drawList.AddText(font, fontSize, ImVec2(swatchMax.x + 4.0f * zoom, textAt.y), TextColour,
                         text, nullptr, 0.0f, &clip);
        return;
    }
    // Views other than None and Colour all arrive here, so a new one must belong to a float node
    // or be handled above.
    const float value = *static_cast<ValueNode<FloatType>&>(node).GetValue();
    std::snprintf(text, sizeof text, "= %.3f", value);
    drawList.AddText(font, fontSize, textAt, TextColour, text, nullptr, 0.0f, &clip);
    if (box.live == LiveView::Curve)
        DrawCurve(drawList,
                  SplinePreview::Sample(static_cast<FloatSplineNode&>(node), CurveSamples),
                  Vec2(topLeft.x, top + GraphNodeShape::RowHeight));
}

void GraphPanel::DrawCurve(ImDrawList& drawList, const SplineSamples& samples,
                           Vec2 areaTopLeft) const {
    const float left = areaTopLeft.x + GraphNodeShape::PortRadius * 2.0f;
    const float width = GraphNodeShape::Width - GraphNodeShape::PortRadius * 4.0f;
    const float top = areaTopLeft.y + 2.0f;
    const float height = GraphNodeShape::CurveHeight - 4.0f;
    // The floor keeps a constant curve from dividing by zero; it is drawn flat along the bottom.
    // Otherwise the lowest sample lies at the bottom and the highest at the top: in a range of 2
    // to 6, a value of 5 sits a quarter of the way down.
    const float span = std::max(samples.highest - samples.lowest, 1e-6f);
    const float last = static_cast<float>(samples.values.size() - 1);
    std::vector<ImVec2> points;
    points.reserve(samples.values.size());
    for (size_t i = 0; i < samples.values.size(); ++i)
        points.push_back(CanvasToScreen(
            Vec2(left + width * static_cast<float>(i) / last,
                 top + height * (1.0f - (samples.values[i] - samples.lowest) / span))));
    drawList.AddPolyline(points.data(), static_cast<int>(points.size()), CurveColour, 0,
                         std::max(1.0f, 1.5f * zoom));
    // The playhead's share of the sampled time: from 4 to 12, a playhead at 6 stands a quarter
    // across. Nothing is clamped, so the line stays in the box only while the playhead is within
    // that range, and the two times must differ.
    const float playheadX =
        left + width * (samples.playhead - samples.fromTime) / (samples.toTime - samples.fromTime);
    drawList.AddLine(CanvasToScreen(Vec2(playheadX, top)),
                     CanvasToScreen(Vec2(playheadX, top + height)), PlayheadColour, 1.0f);
}
