#include "preview/GraphPanel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "animation/FloatSplineNode.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "graph/ValueSlot.h"
#include "platform/ImGuiLayer.h"
#include "preview/GraphLayout.h"
#include "preview/GraphStyle.h"
#include "preview/SplinePreview.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"

namespace {

constexpr float ZoomStep = 1.1f;        // per notch of the wheel
constexpr float TextZoom = 0.55f;       // below it, text would be unreadable
constexpr float CurvedWireZoom = 0.5f;  // below it, wires are straight lines
constexpr float FrameMargin = 40.0f;    // canvas units around what is framed
constexpr float ClickSlopPx = 3.0f;     // a box smaller than this was a click
constexpr float MenuOffsetPx = 4.0f;    // the add-node menu's corner from the pointer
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
constexpr size_t CurveSamples = 48;

bool Pressed(OverlayKey key) { return ImGui::IsKeyPressed(ImGuiLayer::KeyIndex(key), false); }

// A value slot's default as text ("0.50", "0.2 0.3 0.4"), or "" for another slot.
std::string DefaultText(const Slot& slot) {
    if (!slot.UsesDefault()) return std::string();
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

CanvasRect Normalised(Vec2 a, Vec2 b) {
    return CanvasRect{Vec2(std::min(a.x, b.x), std::min(a.y, b.y)),
                      Vec2(std::max(a.x, b.x), std::max(a.y, b.y))};
}

}  // namespace

ImVec2 GraphPanel::CanvasToScreen(Vec2 point) const {
    return ImVec2(canvasOrigin.x + (point.x - scroll.x) * zoom,
                  canvasOrigin.y + (point.y - scroll.y) * zoom);
}

Vec2 GraphPanel::ScreenToCanvas(ImVec2 point) const {
    return Vec2(scroll.x + (point.x - canvasOrigin.x) / zoom,
                scroll.y + (point.y - canvasOrigin.y) / zoom);
}

const GraphPanel::Box* GraphPanel::BoxOf(int id) const {
    auto found = boxOf.find(id);
    return found == boxOf.end() ? nullptr : &boxes[found->second];
}

Vec2 GraphPanel::DrawnTopLeft(int id) const {
    const Box* box = BoxOf(id);
    if (!box) return Vec2();
    Vec2 topLeft = box->rect.min;
    if (gesture == Gesture::MoveNodes && movedIds.count(id)) {
        topLeft.x += moveOffset.x;
        topLeft.y += moveOffset.y;
    }
    return topLeft;
}

bool GraphPanel::OutputPortAt(int id, ImVec2& at) const {
    if (!BoxOf(id)) return false;
    at = CanvasToScreen(GraphNodeShape::OutputPort(DrawnTopLeft(id)));
    return true;
}

bool GraphPanel::InputPortAt(const NodeDirectory& directory, int id, const std::string& slotName,
                             int sourceIndex, ImVec2& at) const {
    const Node* node = directory.Find(id);
    if (!node || !BoxOf(id)) return false;
    std::vector<NodeRow> nodeRows;
    GraphNodeShape::RowsOf(*node, nodeRows);
    for (size_t i = 0; i < nodeRows.size(); ++i) {
        if (nodeRows[i].slot->Name() != slotName || nodeRows[i].sourceIndex != sourceIndex)
            continue;
        at = CanvasToScreen(GraphNodeShape::InputPort(DrawnTopLeft(id), i));
        return true;
    }
    return false;
}

bool GraphPanel::NodeCentreAt(int id, ImVec2& at) const {
    const Box* box = BoxOf(id);
    if (!box) return false;
    const Vec2 topLeft = DrawnTopLeft(id);
    at = CanvasToScreen(Vec2(topLeft.x + GraphNodeShape::Width * 0.5f,
                             topLeft.y + GraphNodeShape::TitleHeight * 0.5f));
    return true;
}

void GraphPanel::Build(const PanelContext& context, GraphCommands* graphCommands,
                       const ImVec2& position, const ImVec2& size) {
    commands = graphCommands;
    ImGui::SetNextWindowPos(position, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    // Nearly clear: the picture shows through the canvas.
    ImGui::SetNextWindowBgAlpha(0.15f);
    const bool open =
        ImGui::Begin("Graph", nullptr,
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoScrollbar |
                         ImGuiWindowFlags_NoScrollWithMouse |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav);
    pointerOverPanel = open && ImGui::IsWindowHovered();
    pointerOverCanvas = false;
    if (!open) {
        ImGui::End();
        return;
    }
    canvasOrigin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    canvasSize = ImVec2(std::max(available.x, 1.0f), std::max(available.y, 1.0f));
    ImGui::InvisibleButton("canvas", canvasSize,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    pointerOverCanvas =
        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && !menu.IsOpen();
    Refresh(context);
    if (pendingFrame != PendingFrame::None && !boxes.empty()) {
        // The first view shows the whole graph, but no larger than it is.
        const bool firstView = pendingFrame == PendingFrame::FirstView;
        pendingFrame = PendingFrame::None;
        FrameAll();
        if (firstView && zoom > 1.0f)
            ShowAt(ScreenToCanvas(ImVec2(canvasOrigin.x + canvasSize.x * 0.5f,
                                         canvasOrigin.y + canvasSize.y * 0.5f)),
                   1.0f);
    }
    // Drawn before the input is handled: an edit may free nodes the directory
    // still names until the next frame, so nothing reads them after one.
    ImDrawList& drawList = *ImGui::GetWindowDrawList();
    drawList.PushClipRect(
        canvasOrigin, ImVec2(canvasOrigin.x + canvasSize.x, canvasOrigin.y + canvasSize.y), true);
    Draw(context, drawList);
    drawList.PopClipRect();
    editedThisFrame = false;
    HandleMouse(context);
    if (!editedThisFrame) HandleKeys(context);
    ImGui::End();

    MenuChoice choice;
    if (menu.Build(choice)) AddFromMenu(context, choice);
    if (!menu.IsOpen()) menuWire = PortHit();
}

void GraphPanel::Refresh(const PanelContext& context) {
    const std::vector<DocumentNode>& nodes = context.directory.Nodes();
    const size_t revision = context.edits.History().Revision();
    if (!refreshWanted && revision == refreshedRevision && nodes.data() == refreshedNodes &&
        nodes.size() == refreshedCount)
        return;
    refreshWanted = false;
    refreshedRevision = revision;
    refreshedNodes = nodes.data();
    refreshedCount = nodes.size();
    boxes.clear();
    boxOf.clear();
    std::vector<CanvasRect> rects;
    rects.reserve(nodes.size());
    boxes.reserve(nodes.size());
    for (const DocumentNode& entry : nodes) {
        const Vec2 topLeft = entry.node->GetPosition();
        const GraphNodeShape::LiveView live = GraphNodeShape::LiveViewOf(*entry.node);
        const Vec2 size = GraphNodeShape::SizeOf(*entry.node, live);
        Box box;
        box.live = live;
        box.id = entry.id;
        box.rect = CanvasRect{topLeft, Vec2(topLeft.x + size.x, topLeft.y + size.y)};
        const NodeKind kind =
            GraphStyle::KindOf(NodeDirectory::ClassName(*entry.node), entry.node->GetType());
        box.titleColour = GraphStyle::TitleColour(kind);
        box.outputColour = GraphStyle::PortColour(entry.node->GetType());
        boxOf[entry.id] = boxes.size();
        rects.push_back(box.rect);
        boxes.push_back(std::move(box));
    }
    for (size_t user = 0; user < boxes.size(); ++user) {
        GraphNodeShape::RowsOf(*nodes[user].node, rows);
        for (size_t i = 0; i < rows.size(); ++i) {
            boxes[user].rowColours.push_back(GraphStyle::PortColour(rows[i].slot->GetType()));
            auto source = boxOf.find(context.directory.IdOf(rows[i].source));
            if (source == boxOf.end()) continue;
            const Wire wire{static_cast<int>(source->second), static_cast<int>(user),
                            static_cast<uint32_t>(i)};
            boxes[user].inputs.push_back(wire);
            boxes[source->second].outputs.push_back(wire);
        }
    }
    index.Rebuild(rects);
    reachedStale = true;
    if (AllAtOnePlace() && commands) {
        // A generated document: laid out once, as if it had been saved so.
        commands->PlaceOnOpening(Arrangement(AllIds()));
        refreshWanted = true;
        Refresh(context);
        return;
    }
    visibleStamp.assign(boxes.size(), 0);
    frameStamp = 0;
}

void GraphPanel::FrameRect(const CanvasRect& rect) {
    const float width = rect.max.x - rect.min.x + 2.0f * FrameMargin;
    const float height = rect.max.y - rect.min.y + 2.0f * FrameMargin;
    ShowAt(Vec2((rect.min.x + rect.max.x) * 0.5f, (rect.min.y + rect.max.y) * 0.5f),
           std::min(canvasSize.x / width, canvasSize.y / height));
}

void GraphPanel::ShowAt(Vec2 centre, float newZoom) {
    zoom = std::max(MinZoom, std::min(MaxZoom, newZoom));
    // Whole canvas units at the corner: at 100 % boxes fall on whole pixels.
    scroll = Vec2(std::round(centre.x - canvasSize.x * 0.5f / zoom),
                  std::round(centre.y - canvasSize.y * 0.5f / zoom));
}

void GraphPanel::FrameAll() {
    if (boxes.empty()) {
        pendingFrame = PendingFrame::All;  // once the next Build has read the document
        return;
    }
    CanvasRect all = boxes.front().rect;
    for (const Box& box : boxes)
        all = CanvasRect{
            Vec2(std::min(all.min.x, box.rect.min.x), std::min(all.min.y, box.rect.min.y)),
            Vec2(std::max(all.max.x, box.rect.max.x), std::max(all.max.y, box.rect.max.y))};
    FrameRect(all);
}

void GraphPanel::FrameSelection(const EditorSelection& selection) {
    bool any = false;
    CanvasRect framed;
    for (int id : selection.nodeIds) {
        const Box* box = BoxOf(id);
        if (!box) continue;
        framed = any ? CanvasRect{Vec2(std::min(framed.min.x, box->rect.min.x),
                                       std::min(framed.min.y, box->rect.min.y)),
                                  Vec2(std::max(framed.max.x, box->rect.max.x),
                                       std::max(framed.max.y, box->rect.max.y))}
                     : box->rect;
        any = true;
    }
    if (any) FrameRect(framed);
}

bool GraphPanel::HitPort(const PanelContext& context, Vec2 point, PortHit& hit) const {
    const float reach = GraphNodeShape::PortRadius * 1.6f;
    std::vector<int> near;
    index.Query(
        CanvasRect{Vec2(point.x - reach, point.y - reach), Vec2(point.x + reach, point.y + reach)},
        near);
    std::vector<NodeRow> nodeRows;
    auto close = [&](Vec2 port) {
        const float dx = port.x - point.x, dy = port.y - point.y;
        return dx * dx + dy * dy <= reach * reach;
    };
    for (auto at = near.rbegin(); at != near.rend(); ++at) {  // topmost first
        const Box& box = boxes[*at];
        const Node* node = context.directory.Find(box.id);
        if (!node) continue;
        const Vec2 topLeft = DrawnTopLeft(box.id);
        if (close(GraphNodeShape::OutputPort(topLeft))) {
            hit = PortHit();
            hit.id = box.id;
            hit.output = true;
            hit.type = node->GetType();
            return true;
        }
        GraphNodeShape::RowsOf(*node, nodeRows);
        for (size_t i = 0; i < nodeRows.size(); ++i) {
            if (!close(GraphNodeShape::InputPort(topLeft, i))) continue;
            hit = PortHit();
            hit.id = box.id;
            hit.slotName = nodeRows[i].slot->Name();
            hit.type = nodeRows[i].slot->GetType();
            hit.sourceIndex = nodeRows[i].sourceIndex;
            hit.multi = nodeRows[i].slot->IsMulti();
            hit.sourceId = context.directory.IdOf(nodeRows[i].source);
            return true;
        }
    }
    return false;
}

int GraphPanel::HitNode(Vec2 point) const {
    const int box = index.TopmostAt(point);
    return box < 0 ? -1 : boxes[box].id;
}

void GraphPanel::Refuse(const std::string& sentence) {
    refusal = sentence;
    refusalAt = ImGui::GetIO().MousePos;
}

void GraphPanel::HandleMouse(const PanelContext& context) {
    const ImGuiIO& io = ImGui::GetIO();
    const Vec2 pointer = ScreenToCanvas(io.MousePos);
    if (pointerOverCanvas && io.MouseWheel != 0.0f) {
        const float zoomed =
            std::max(MinZoom, std::min(MaxZoom, zoom * std::pow(ZoomStep, io.MouseWheel)));
        // Keep the canvas point under the pointer where it is.
        scroll = Vec2(pointer.x - (io.MousePos.x - canvasOrigin.x) / zoomed,
                      pointer.y - (io.MousePos.y - canvasOrigin.y) / zoomed);
        zoom = zoomed;
    }
    if (pointerOverCanvas && gesture == Gesture::None &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Middle))
        gesture = Gesture::Pan;
    if (gesture == Gesture::Pan) {
        if (ImGui::IsMouseDown(ImGuiMouseButton_Middle))
            scroll = Vec2(scroll.x - io.MouseDelta.x / zoom, scroll.y - io.MouseDelta.y / zoom);
        else gesture = Gesture::None;
        return;
    }
    PortHit port;
    if (pointerOverCanvas && gesture == Gesture::None &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        refusal.clear();
        const int nodeId = HitNode(pointer);
        if (HitPort(context, pointer, port)) {
            gesture = Gesture::Wire;
            wireFrom = port;
        } else if (nodeId >= 0) {
            if (io.KeyShift) context.selection.ToggleNode(nodeId);
            else if (!context.selection.Contains(nodeId)) context.selection.SelectNode(nodeId);
            gesture = Gesture::MoveNodes;
            movedIds.clear();
            movedIds.insert(context.selection.nodeIds.begin(), context.selection.nodeIds.end());
            gestureStart = pointer;
            moveOffset = Vec2();
        } else if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) {
            OpenMenu(PortHit());
        } else {
            gesture = Gesture::BoxSelect;
            gestureStart = pointer;
            boxAdds = io.KeyShift;
        }
    }
    const bool held = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    switch (gesture) {
        case Gesture::MoveNodes:
            if (held) {
                moveOffset = Vec2(std::round(pointer.x - gestureStart.x),
                                  std::round(pointer.y - gestureStart.y));
                break;
            }
            FinishMove();
            break;
        case Gesture::BoxSelect:
            if (!held) FinishBox(context, pointer);
            break;
        case Gesture::Wire:
            if (held) ShowWireFeedback(context, pointer);
            else FinishWire(context, pointer);
            break;
        default: break;
    }
}

void GraphPanel::FinishMove() {
    gesture = Gesture::None;
    if (moveOffset == Vec2() || !commands) return;
    std::vector<NodePlacement> placements;
    for (int id : movedIds) {
        const Box* box = BoxOf(id);
        if (box)
            placements.push_back(NodePlacement{
                id, Vec2(box->rect.min.x + moveOffset.x, box->rect.min.y + moveOffset.y)});
    }
    std::sort(placements.begin(), placements.end(),
              [](const NodePlacement& a, const NodePlacement& b) { return a.id < b.id; });
    moveOffset = Vec2();
    std::string error;
    if (!commands->MoveNodes(placements, error)) Refuse(error);
    Edited();
}

void GraphPanel::FinishBox(const PanelContext& context, Vec2 pointer) {
    gesture = Gesture::None;
    const float slop = ClickSlopPx / zoom;
    if (std::fabs(pointer.x - gestureStart.x) < slop &&
        std::fabs(pointer.y - gestureStart.y) < slop) {
        if (!boxAdds) context.selection.Clear();  // a click on empty canvas
        return;
    }
    std::vector<int> touched;
    index.Query(Normalised(gestureStart, pointer), touched);
    std::vector<int> ids;
    for (int box : touched) ids.push_back(boxes[box].id);
    if (!boxAdds) {
        context.selection.SelectNodes(ids);
        return;
    }
    for (int id : ids)
        if (!context.selection.Contains(id)) context.selection.ToggleNode(id);
}

bool GraphPanel::WireTarget(const PortHit& target, int& fromId, int& toId,
                            std::string& slotName) const {
    // A wire joins an output to an input: whichever end was held, the other
    // must be the other kind of port.
    if (wireFrom.output) {
        if (target.output) return false;
        fromId = wireFrom.id;
        toId = target.id;
        slotName = target.slotName;
        return true;
    }
    if (wireFrom.sourceId >= 0) {  // a lifted wire: its source goes to another input
        if (target.output) return false;
        if (target.id == wireFrom.id && target.slotName == wireFrom.slotName) return false;
        fromId = wireFrom.sourceId;
        toId = target.id;
        slotName = target.slotName;
        return true;
    }
    if (!target.output) return false;
    fromId = target.id;
    toId = wireFrom.id;
    slotName = wireFrom.slotName;
    return true;
}

void GraphPanel::ShowWireFeedback(const PanelContext& context, Vec2 pointer) {
    refusal.clear();
    PortHit target;
    int fromId = -1, toId = -1;
    std::string slotName, error;
    if (!commands || !HitPort(context, pointer, target) ||
        !WireTarget(target, fromId, toId, slotName))
        return;
    if (!commands->CanConnect(fromId, toId, slotName, error)) Refuse(error);
}

void GraphPanel::FinishWire(const PanelContext& context, Vec2 pointer) {
    gesture = Gesture::None;
    refusal.clear();
    if (!commands) return;
    PortHit target;
    const bool onPort = HitPort(context, pointer, target);
    const bool onEmptyCanvas = !onPort && HitNode(pointer) < 0;
    const bool lifted = !wireFrom.output && wireFrom.sourceId >= 0;
    const int liftedFrom = wireFrom.multi ? wireFrom.sourceId : -1;
    std::string error;
    int fromId = -1, toId = -1;
    std::string slotName;
    if (onPort && WireTarget(target, fromId, toId, slotName)) {
        if (!commands->CanConnect(fromId, toId, slotName, error)) {
            Refuse(error);
            return;
        }
        commands->BeginGesture();
        bool done =
            !lifted || commands->Disconnect(wireFrom.id, wireFrom.slotName, liftedFrom, error);
        done = done && commands->Connect(fromId, toId, slotName, -1, error);
        commands->EndGesture();
        if (!done) Refuse(error);
        Edited();
        return;
    }
    if (!onEmptyCanvas) return;
    if (lifted) {
        if (!commands->Disconnect(wireFrom.id, wireFrom.slotName, liftedFrom, error)) Refuse(error);
        Edited();
        return;
    }
    OpenMenu(wireFrom);
}

void GraphPanel::OpenMenu(const PortHit& looseEnd) {
    const ImVec2 at = ImGui::GetIO().MousePos;
    menuCanvasPosition = ScreenToCanvas(at);
    menuWire = looseEnd;
    ClassFit fit;
    if (looseEnd.id >= 0) {
        fit.need = looseEnd.output ? ClassFit::Need::TakesType : ClassFit::Need::GivesType;
        fit.type = looseEnd.type;
    }
    // Just off the pointer: a menu under it would take the pointer from the
    // canvas for a frame after it closes, and with it the next Tab.
    menu.Open(ImVec2(at.x + MenuOffsetPx, at.y + MenuOffsetPx), fit);
}

void GraphPanel::AddFromMenu(const PanelContext& context, const MenuChoice& choice) {
    if (!commands) return;
    std::string error;
    int newId = -1;
    commands->BeginGesture();
    bool done = commands->AddNode(
        choice.className, Vec2(std::floor(menuCanvasPosition.x), std::floor(menuCanvasPosition.y)),
        newId, error);
    if (done && menuWire.id >= 0) {
        done = menuWire.output
                   ? commands->Connect(menuWire.id, newId, choice.slotName, -1, error)
                   : commands->Connect(newId, menuWire.id, menuWire.slotName, -1, error);
    }
    commands->EndGesture();
    if (!done) Refuse(error);
    if (newId >= 0) context.selection.SelectNode(newId);
    Edited();
}

void GraphPanel::HandleKeys(const PanelContext& context) {
    // Keys reach the panel while the pointer is over it and no field holds them.
    if (!pointerOverPanel || menu.IsOpen() || ImGui::IsAnyItemActive()) return;
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl;
    if (!ctrl && Pressed(OverlayKey::F)) FrameSelection(context.selection);
    if (Pressed(OverlayKey::Home)) FrameAll();
    if (pointerOverCanvas && Pressed(OverlayKey::Tab)) OpenMenu(PortHit());
    if (!commands) return;
    EditorSelection& selection = context.selection;
    std::string error;
    if (Pressed(OverlayKey::Delete) && !selection.nodeIds.empty()) {
        if (commands->Remove(selection.nodeIds, error)) selection.Clear();
        else Refuse(error);
        Edited();
    }
    std::vector<int> newIds;
    if (ctrl && Pressed(OverlayKey::D) && !selection.nodeIds.empty()) {
        if (commands->Duplicate(selection.nodeIds, newIds, error)) selection.SelectNodes(newIds);
        else Refuse(error);
        Edited();
    }
    if (ctrl && Pressed(OverlayKey::C) && !selection.nodeIds.empty()) {
        std::string text;
        if (commands->Copy(selection.nodeIds, text, error)) ImGui::SetClipboardText(text.c_str());
        else Refuse(error);
    }
    if (ctrl && Pressed(OverlayKey::V)) {
        const char* text = ImGui::GetClipboardText();
        const Vec2 at = ScreenToCanvas(io.MousePos);
        if (text && commands->Paste(text, Vec2(std::floor(at.x), std::floor(at.y)), newIds, error))
            selection.SelectNodes(newIds);
        else Refuse(text ? error : "The clipboard holds no text to paste.");
        Edited();
    }
    if (ctrl && Pressed(OverlayKey::L)) LayOut(context);
}

bool GraphPanel::AllAtOnePlace() const {
    if (boxes.size() < 2) return false;
    for (const Box& box : boxes)
        if (box.rect.min != boxes.front().rect.min) return false;
    return true;
}

std::vector<int> GraphPanel::AllIds() const {
    std::vector<int> ids;
    ids.reserve(boxes.size());
    for (const Box& box : boxes) ids.push_back(box.id);
    return ids;
}

std::vector<NodePlacement> GraphPanel::Arrangement(const std::vector<int>& ids) const {
    std::unordered_set<int> chosen(ids.begin(), ids.end());
    std::vector<LayoutBox> layoutBoxes;
    std::vector<LayoutEdge> edges;
    Vec2 origin(HUGE_VALF, HUGE_VALF);
    for (int id : ids) {
        const Box* box = BoxOf(id);
        if (!box) continue;
        layoutBoxes.push_back(LayoutBox{
            id, Vec2(box->rect.max.x - box->rect.min.x, box->rect.max.y - box->rect.min.y)});
        origin = Vec2(std::min(origin.x, box->rect.min.x), std::min(origin.y, box->rect.min.y));
        for (const Wire& wire : box->inputs) {
            const int sourceId = boxes[wire.sourceBox].id;
            if (chosen.count(sourceId)) edges.push_back(LayoutEdge{sourceId, id});
        }
    }
    std::vector<NodePlacement> placements;
    if (layoutBoxes.empty()) return placements;
    const std::vector<Vec2> positions = GraphLayout::Arrange(layoutBoxes, edges, origin);
    for (size_t i = 0; i < layoutBoxes.size(); ++i)
        placements.push_back(NodePlacement{layoutBoxes[i].id, positions[i]});
    return placements;
}

void GraphPanel::LayOut(const PanelContext& context) {
    const std::vector<int> ids =
        context.selection.nodeIds.empty() ? AllIds() : context.selection.nodeIds;
    const std::vector<NodePlacement> placements = Arrangement(ids);
    if (placements.empty()) return;
    std::string error;
    if (!commands->MoveNodes(placements, error)) Refuse(error);
    Edited();
}

void GraphPanel::Draw(const PanelContext& context, ImDrawList& drawList) {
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
        std::sort(visible.begin(), visible.end());
        visible.erase(std::unique(visible.begin(), visible.end()), visible.end());
    }
    if (++frameStamp == 0) {
        std::fill(visibleStamp.begin(), visibleStamp.end(), 0);
        frameStamp = 1;
    }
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
        Node* node = text ? context.directory.Find(box.id) : nullptr;
        if (node) {
            DrawText(drawList, *node, topLeft);
            DrawLive(drawList, *node, box, topLeft);
        }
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
    const float bend = std::max(30.0f * zoom, std::fabs(end.x - start.x) * 0.5f);
    drawList.AddBezierCubic(start, ImVec2(start.x + bend, start.y), ImVec2(end.x - bend, end.y),
                            end, colour, thickness, 16);
}

void GraphPanel::DrawWires(ImDrawList& drawList) {
    auto draw = [&](const Wire& wire) {
        DrawWire(drawList, GraphNodeShape::OutputPort(DrawnTopLeft(boxes[wire.sourceBox].id)),
                 GraphNodeShape::InputPort(DrawnTopLeft(boxes[wire.userBox].id), wire.row),
                 WireColour);
    };
    for (int number : visible) {
        for (const Wire& wire : boxes[number].inputs) draw(wire);
        // Wires to users off the view, which their own rows do not draw.
        for (const Wire& wire : boxes[number].outputs)
            if (visibleStamp[wire.userBox] != frameStamp) draw(wire);
    }
}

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
    const ImVec4 clip(min.x, min.y, max.x, max.y);
    const std::string title =
        node.GetName().empty() ? NodeDirectory::ClassName(node) : node.GetName();
    const float inset = 4.0f * zoom;
    drawList.AddText(font, fontSize, ImVec2(min.x + inset, min.y + 3.0f * zoom), TextColour,
                     title.c_str(), nullptr, 0.0f, &clip);
    GraphNodeShape::RowsOf(node, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        const ImVec2 rowAt = CanvasToScreen(
            Vec2(topLeft.x + GraphNodeShape::PortRadius * 2.0f,
                 topLeft.y + GraphNodeShape::TitleHeight + GraphNodeShape::RowHeight * i + 2.0f));
        std::string label = rows[i].slot->Name();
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
        if (wireFrom.output || wireFrom.sourceId >= 0) {
            const int sourceId = wireFrom.output ? wireFrom.id : wireFrom.sourceId;
            if (BoxOf(sourceId))
                DrawWire(drawList, GraphNodeShape::OutputPort(DrawnTopLeft(sourceId)), pointer,
                         SelectedColour);
        } else if (const Node* node = context.directory.Find(wireFrom.id)) {
            GraphNodeShape::RowsOf(*node, rows);
            for (size_t i = 0; i < rows.size(); ++i)
                if (rows[i].slot->Name() == wireFrom.slotName &&
                    rows[i].sourceIndex == wireFrom.sourceIndex)
                    end = GraphNodeShape::InputPort(DrawnTopLeft(wireFrom.id), i);
            DrawWire(drawList, pointer, end, SelectedColour);
        }
    }
    if (!refusal.empty()) {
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
    mark(context.movie);  // it plays them
}

void GraphPanel::DrawLive(ImDrawList& drawList, Node& node, const Box& box, Vec2 topLeft) {
    using GraphNodeShape::LiveView;
    if (box.live == LiveView::None) return;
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
        drawList.AddRectFilled(textAt, swatchMax, ImGui::ColorConvertFloat4ToU32(colour));
        drawList.AddText(font, fontSize, ImVec2(swatchMax.x + 4.0f * zoom, textAt.y), TextColour,
                         text, nullptr, 0.0f, &clip);
        return;
    }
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
    const float playheadX =
        left + width * (samples.playhead - samples.fromTime) / (samples.toTime - samples.fromTime);
    drawList.AddLine(CanvasToScreen(Vec2(playheadX, top)),
                     CanvasToScreen(Vec2(playheadX, top + height)), PlayheadColour, 1.0f);
}
