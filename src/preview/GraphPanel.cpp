/*
 * Shows the document's nodes as boxes on a canvas that pans and zooms, and turns mouse and keys
 * into selection changes and calls on GraphCommands. Build runs once per frame in a fixed order:
 * Refresh copies what it needs from the nodes into boxes, wires and a spatial index, the picture
 * is drawn, and only then is input handled. Input works on that copy, and a drag stays an offset
 * in the panel until the button is released. The gesture field decides which of pan, move, box
 * selection and wire has the mouse; one has to end before another starts.
 */
#include "preview/GraphPanel.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "graph/Node.h"
#include "graph/Slot.h"
#include "platform/ImGuiLayer.h"
#include "preview/GraphLayout.h"
#include "preview/GraphStyle.h"

namespace {

constexpr float ZoomStep = 1.1f;      // per notch of the wheel
constexpr float FrameMargin = 40.0f;  // canvas units around what is framed
constexpr float ClickSlopPx = 3.0f;   // a box smaller than this was a click
constexpr float MenuOffsetPx = 4.0f;  // the add-node menu's corner from the pointer

// The false turns off key repeat, so holding a key down runs its command once.
bool Pressed(OverlayKey key) { return ImGui::IsKeyPressed(ImGuiLayer::KeyIndex(key), false); }

// A box may be dragged up or to the left, while a rectangle needs its smaller corner in min.
CanvasRect Normalised(Vec2 a, Vec2 b) {
    return CanvasRect{Vec2(std::min(a.x, b.x), std::min(a.y, b.y)),
                      Vec2(std::max(a.x, b.x), std::max(a.y, b.y))};
}

}  // namespace

// scroll is the canvas point at the canvas's top-left corner. With that corner at screen x 10,
// scroll.x 100 and zoom 2, canvas x 150 lands on 10 + 50 * 2 = 110; ScreenToCanvas takes 110 back
// to 150. A change to one of the two needs the same change in the other.
ImVec2 GraphPanel::CanvasToScreen(Vec2 point) const {
    return ImVec2(canvasOrigin.x + (point.x - scroll.x) * zoom,
                  canvasOrigin.y + (point.y - scroll.y) * zoom);
}

Vec2 GraphPanel::ScreenToCanvas(ImVec2 point) const {
    return Vec2(scroll.x + (point.x - canvasOrigin.x) / zoom,
                scroll.y + (point.y - canvasOrigin.y) / zoom);
}

// The pointer leads into boxes, so it holds only until the next Refresh rebuilds them. Null means
// the id had no box at the last one.
const GraphPanel::Box* GraphPanel::BoxOf(int id) const {
    auto found = boxOf.find(id);
    return found == boxOf.end() ? nullptr : &boxes[found->second];
}

// During a drag the stored rectangles stay where they were and the offset is added here. Port
// positions and port hits go through this function, so they follow the moving boxes.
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

// For a single slot, or for the free port of a multi slot, sourceIndex is -1, as RowsOf numbers
// them. The row's place in that list gives the port's height; at is left alone when nothing
// matches.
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

// The middle of the title bar, not of the whole box, so the point does not depend on how many rows
// the node has.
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
    // May be null: the panel then still shows, selects, pans and frames, and the edits are left
    // out.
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
    // ImGui wants End after Begin even when Begin answers false.
    if (!open) {
        ImGui::End();
        return;
    }
    // Taken before anything converts between screen and canvas, as both conversions and the
    // framing below use this frame's origin and size.
    canvasOrigin = ImGui::GetCursorScreenPos();
    const ImVec2 available = ImGui::GetContentRegionAvail();
    // At least one pixel each way, because ImGui does not accept an invisible button of size zero.
    canvasSize = ImVec2(std::max(available.x, 1.0f), std::max(available.y, 1.0f));
    // One item over the whole canvas takes the three buttons; without it a left drag on empty
    // canvas would move the ImGui window.
    ImGui::InvisibleButton("canvas", canvasSize,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                               ImGuiButtonFlags_MouseButtonMiddle);
    // The flag keeps the canvas hovered while another item is active. An open menu switches it
    // off, so a click meant for the menu starts no gesture.
    pointerOverCanvas =
        ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) && !menu.IsOpen();
    Refresh(context);
    // A framing asked for before there were boxes waits here until Refresh has found some.
    if (pendingFrame != PendingFrame::None && !boxes.empty()) {
        // The first view shows the whole graph, but no larger than it is.
        const bool firstView = pendingFrame == PendingFrame::FirstView;
        pendingFrame = PendingFrame::None;
        FrameAll();
        // FrameAll enlarges a small graph to fill the canvas. Here the canvas point in the middle
        // of the view is read back and shown again at 100 %, so the graph stays centred.
        if (firstView && zoom > 1.0f)
            ShowAt(ScreenToCanvas(ImVec2(canvasOrigin.x + canvasSize.x * 0.5f,
                                         canvasOrigin.y + canvasSize.y * 0.5f)),
                   1.0f);
    }
    // Drawn before the input is handled: an edit may free nodes the directory
    // still names until the next frame, so nothing reads them after one.
    ImDrawList& drawList = *ImGui::GetWindowDrawList();
    // Keeps boxes and wires that reach past the canvas from being painted outside it.
    drawList.PushClipRect(
        canvasOrigin, ImVec2(canvasOrigin.x + canvasSize.x, canvasOrigin.y + canvasSize.y), true);
    Draw(context, drawList);
    drawList.PopClipRect();
    editedThisFrame = false;
    HandleMouse(context);
    // After an edit by mouse the selection and the directory may still name freed nodes, so keys
    // wait for the next frame.
    if (!editedThisFrame) HandleKeys(context);
    ImGui::End();

    MenuChoice choice;
    if (menu.Build(choice)) AddFromMenu(context, choice);
    // Must follow AddFromMenu, which reads menuWire to connect the new node. Once the menu is
    // closed, chosen from or not, the loose wire is forgotten.
    if (!menu.IsOpen()) menuWire = PortHit();
}

void GraphPanel::Refresh(const PanelContext& context) {
    const std::vector<DocumentNode>& nodes = context.directory.Nodes();
    const size_t revision = context.edits.History().Revision();
    // Runs each frame, so the usual case has to be cheap: the same history revision and the same
    // node list, by address and length, mean the boxes still hold. refreshWanted overrides this
    // for changes the three values do not show.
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
        // boxes has the order of the directory's nodes, so one index serves boxes, rects and nodes
        // alike; the loop below and the spatial index depend on it.
        boxOf[entry.id] = boxes.size();
        rects.push_back(box.rect);
        boxes.push_back(std::move(box));
    }
    // A second pass, because a source may come later in the list than its user and needs its box
    // first. Each wire is stored at both ends; a row whose source has no box gets a colour but no
    // wire.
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
    // Arrange puts no two boxes at one corner, so once the new positions are stored the inner
    // Refresh finds the nodes apart and does not come here again.
    if (AllAtOnePlace() && commands) {
        // A generated document: laid out once, as if it had been saved so.
        commands->PlaceOnOpening(Arrangement(AllIds()));
        // The placement is no undo step, so the revision cannot be relied on to show it; without
        // this the inner call could return early and keep the old rectangles.
        refreshWanted = true;
        Refresh(context);
        return;
    }
    visibleStamp.assign(boxes.size(), 0);
    frameStamp = 0;
}

// The smaller of the two ratios lets both directions fit. A rectangle of 400 by 200 becomes 480 by
// 280 with its margins; on a canvas of 960 by 840 the ratios are 2 and 3, so the zoom is 2.
void GraphPanel::FrameRect(const CanvasRect& rect) {
    const float width = rect.max.x - rect.min.x + 2.0f * FrameMargin;
    const float height = rect.max.y - rect.min.y + 2.0f * FrameMargin;
    ShowAt(Vec2((rect.min.x + rect.max.x) * 0.5f, (rect.min.y + rect.max.y) * 0.5f),
           std::min(canvasSize.x / width, canvasSize.y / height));
}

// The zoom is limited first, since the corner depends on the zoom really used. For centre.x 500 on
// a canvas 800 wide at zoom 2, half the view is 200 units and scroll.x becomes 300.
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

// The first box found starts the rectangle, so a default one does not stretch it. Ids without a
// box are skipped, and if none has one the view stays as it is.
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

// Finds the port within 8 canvas units of point (5 * 1.6). Ports sit on the box's edge and half of
// each lies outside, so the index is asked for a square around the point rather than the point
// itself. On one box the output is tried before the inputs. hit is written only when the answer is
// true.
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
    // Still right after the wheel below changes the zoom, because that step holds this very point
    // under the pointer.
    const Vec2 pointer = ScreenToCanvas(io.MousePos);
    // With the canvas at screen x 0, scroll.x 100, zoom 1 and the pointer at 200, the point is
    // 300; one notch makes the zoom 1.1 and scroll.x 300 - 200 / 1.1, about 118.2. Notches
    // multiply, so two give 1.21.
    if (pointerOverCanvas && io.MouseWheel != 0.0f) {
        const float zoomed =
            std::max(MinZoom, std::min(MaxZoom, zoom * std::pow(ZoomStep, io.MouseWheel)));
        // Keep the canvas point under the pointer where it is.
        scroll = Vec2(pointer.x - (io.MousePos.x - canvasOrigin.x) / zoomed,
                      pointer.y - (io.MousePos.y - canvasOrigin.y) / zoomed);
        zoom = zoomed;
    }
    // A gesture starts only over the canvas and when none is under way, but it goes on and ends
    // wherever the pointer is.
    if (pointerOverCanvas && gesture == Gesture::None &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Middle))
        gesture = Gesture::Pan;
    if (gesture == Gesture::Pan) {
        // The mouse moves in pixels and scroll counts canvas units, hence the division by zoom;
        // subtracting makes the picture follow the pointer.
        if (ImGui::IsMouseDown(ImGuiMouseButton_Middle))
            scroll = Vec2(scroll.x - io.MouseDelta.x / zoom, scroll.y - io.MouseDelta.y / zoom);
        else gesture = Gesture::None;
        return;
    }
    PortHit port;
    if (pointerOverCanvas && gesture == Gesture::None &&
        ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        refusal.clear();
        // The port is asked for first below: ports overlap their boxes, and a press on one would
        // otherwise start a move.
        const int nodeId = HitNode(pointer);
        if (HitPort(context, pointer, port)) {
            gesture = Gesture::Wire;
            wireFrom = port;
        } else if (nodeId >= 0) {
            // A plain press on a node already selected leaves the selection alone, so several
            // nodes can be dragged by any one of them.
            if (io.KeyShift) context.selection.ToggleNode(nodeId);
            else if (!context.selection.Contains(nodeId)) context.selection.SelectNode(nodeId);
            gesture = Gesture::MoveNodes;
            movedIds.clear();
            // Copied after the press has changed the selection, so the drag moves what is selected
            // now, and a later change of selection does not alter it.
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
                // Measured from the start of the drag rather than added up per frame, so rounding
                // does not build up. Whole offsets keep nodes that sit on whole units there.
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
    // A press and release without movement is a plain click and must not leave an undo step.
    if (moveOffset == Vec2() || !commands) return;
    std::vector<NodePlacement> placements;
    for (int id : movedIds) {
        const Box* box = BoxOf(id);
        if (box)
            placements.push_back(NodePlacement{
                id, Vec2(box->rect.min.x + moveOffset.x, box->rect.min.y + moveOffset.y)});
    }
    // Sorted by id, so the order of the edit does not depend on how movedIds is walked.
    std::sort(placements.begin(), placements.end(),
              [](const NodePlacement& a, const NodePlacement& b) { return a.id < b.id; });
    moveOffset = Vec2();
    std::string error;
    // One call for all nodes, so the drag is undone as a whole. If it is refused the boxes are
    // back at their stored places, since the gesture has ended and the offset no longer counts.
    if (!commands->MoveNodes(placements, error)) Refuse(error);
    Edited();
}

void GraphPanel::FinishBox(const PanelContext& context, Vec2 pointer) {
    gesture = Gesture::None;
    // Three pixels on the screen at any zoom: at zoom 0.5 that is 6 canvas units. Both directions
    // have to stay below it for a click.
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
        // A box that touches nothing gives an empty list, which clears the selection.
        context.selection.SelectNodes(ids);
        return;
    }
    // ToggleNode takes out a node that is already in, so without the test a box drawn with Shift
    // would drop the nodes it should keep.
    for (int id : ids)
        if (!context.selection.Contains(id)) context.selection.ToggleNode(id);
}

// Works out which connection a drop on target means, without asking whether the document would
// take it; CanConnect answers that. The outputs are set only when the answer is true. A wire
// pulled from a free input falls through to the last case and needs an output.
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
        // Dropped back on the slot it was lifted from, the wire stays: FinishWire then finds
        // neither a target nor empty canvas and does nothing.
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
    // Cleared on each frame of the drag, so a refusal goes away as soon as the pointer leaves the
    // port that caused it.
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
    // A multi slot has to be told which source to let go; for a single slot -1 means whatever it
    // holds.
    const int liftedFrom = wireFrom.multi ? wireFrom.sourceId : -1;
    std::string error;
    int fromId = -1, toId = -1;
    std::string slotName;
    if (onPort && WireTarget(target, fromId, toId, slotName)) {
        // Asked before anything is changed, so a lifted wire refused at its new port is still
        // connected at the old one.
        if (!commands->CanConnect(fromId, toId, slotName, error)) {
            Refuse(error);
            return;
        }
        // The gesture joins taking the wire off and connecting it into one undo step. Connect is
        // skipped when Disconnect was refused, but EndGesture runs either way, as an open gesture
        // would take in later edits.
        commands->BeginGesture();
        bool done =
            !lifted || commands->Disconnect(wireFrom.id, wireFrom.slotName, liftedFrom, error);
        done = done && commands->Connect(fromId, toId, slotName, -1, error);
        commands->EndGesture();
        if (!done) Refuse(error);
        Edited();
        return;
    }
    // A drop on a node's body, or on a port that does not suit the wire, changes nothing.
    if (!onEmptyCanvas) return;
    // A lifted wire let go over empty canvas is a disconnect; a new one opens the menu, to add a
    // node at its loose end.
    if (lifted) {
        if (!commands->Disconnect(wireFrom.id, wireFrom.slotName, liftedFrom, error)) Refuse(error);
        Edited();
        return;
    }
    OpenMenu(wireFrom);
}

void GraphPanel::OpenMenu(const PortHit& looseEnd) {
    const ImVec2 at = ImGui::GetIO().MousePos;
    // The pointer's own place, without the menu's offset, so the new node appears where the author
    // clicked or let go.
    menuCanvasPosition = ScreenToCanvas(at);
    menuWire = looseEnd;
    ClassFit fit;
    // A wire held at an output needs a class that takes its type, one held at an input a class
    // that gives it. Without a wire the fit keeps its defaults.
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
    // Adding the node and connecting it are undone together.
    commands->BeginGesture();
    bool done = commands->AddNode(
        choice.className, Vec2(std::floor(menuCanvasPosition.x), std::floor(menuCanvasPosition.y)),
        newId, error);
    if (done && menuWire.id >= 0) {
        // The new node is the user when the wire came from an output and the source when it came
        // from an input. The slot name is therefore the menu's choice in the first case and the
        // held port's in the second.
        done = menuWire.output
                   ? commands->Connect(menuWire.id, newId, choice.slotName, -1, error)
                   : commands->Connect(newId, menuWire.id, menuWire.slotName, -1, error);
    }
    commands->EndGesture();
    if (!done) Refuse(error);
    // Tests the id and not done: when the node was added but its connection refused, the node is
    // still selected and the refusal shown.
    if (newId >= 0) context.selection.SelectNode(newId);
    Edited();
}

void GraphPanel::HandleKeys(const PanelContext& context) {
    // Keys reach the panel while the pointer is over it and no field holds them.
    if (!pointerOverPanel || menu.IsOpen() || ImGui::IsAnyItemActive()) return;
    const ImGuiIO& io = ImGui::GetIO();
    const bool ctrl = io.KeyCtrl;
    // Framing only changes the view, so it comes before the test for commands.
    if (!ctrl && Pressed(OverlayKey::F)) FrameSelection(context.selection);
    if (Pressed(OverlayKey::Home)) FrameAll();
    if (pointerOverCanvas && Pressed(OverlayKey::Tab)) OpenMenu(PortHit());
    if (!commands) return;
    EditorSelection& selection = context.selection;
    std::string error;
    // With a spline key selected, Delete is the curve editor's: it removes the key.
    if (Pressed(OverlayKey::Delete) && !selection.nodeIds.empty() && !selection.hasKey) {
        // Cleared only after a removal that was taken, so a refused one leaves the selection to
        // try again with.
        if (commands->Remove(selection.nodeIds, error)) selection.Clear();
        else Refuse(error);
        Edited();
    }
    std::vector<int> newIds;
    if (ctrl && Pressed(OverlayKey::D) && !selection.nodeIds.empty()) {
        // The copies become the selection, so the next drag moves them and not the originals.
        if (commands->Duplicate(selection.nodeIds, newIds, error)) selection.SelectNodes(newIds);
        else Refuse(error);
        Edited();
    }
    if (ctrl && Pressed(OverlayKey::C) && !selection.nodeIds.empty()) {
        std::string text;
        // Copy changes no node, so unlike the other commands it is not followed by Edited().
        if (commands->Copy(selection.nodeIds, text, error)) ImGui::SetClipboardText(text.c_str());
        else Refuse(error);
    }
    if (ctrl && Pressed(OverlayKey::V)) {
        // Null when the clipboard has no text, which is why the refusal below has a sentence of
        // its own for that case.
        const char* text = ImGui::GetClipboardText();
        const Vec2 at = ScreenToCanvas(io.MousePos);
        if (text && commands->Paste(text, Vec2(std::floor(at.x), std::floor(at.y)), newIds, error))
            selection.SelectNodes(newIds);
        else Refuse(text ? error : "The clipboard holds no text to paste.");
        Edited();
    }
    // Reached only with commands present; LayOut uses them without a test.
    if (ctrl && Pressed(OverlayKey::L)) LayOut(context);
}

bool GraphPanel::AllAtOnePlace() const {
    // A single node is trivially at one place, and its saved position must not be replaced.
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
    // Starts at infinity so that the first box sets it. It ends as the top-left corner of the
    // chosen boxes, so the arrangement stays where they were.
    Vec2 origin(HUGE_VALF, HUGE_VALF);
    for (int id : ids) {
        const Box* box = BoxOf(id);
        if (!box) continue;
        layoutBoxes.push_back(LayoutBox{
            id, Vec2(box->rect.max.x - box->rect.min.x, box->rect.max.y - box->rect.min.y)});
        origin = Vec2(std::min(origin.x, box->rect.min.x), std::min(origin.y, box->rect.min.y));
        for (const Wire& wire : box->inputs) {
            const int sourceId = boxes[wire.sourceBox].id;
            // Wires from nodes that are not being arranged are left out, so those nodes have no
            // influence on the columns.
            if (chosen.count(sourceId)) edges.push_back(LayoutEdge{sourceId, id});
        }
    }
    std::vector<NodePlacement> placements;
    if (layoutBoxes.empty()) return placements;
    const std::vector<Vec2> positions = GraphLayout::Arrange(layoutBoxes, edges, origin);
    // Arrange answers in the order of layoutBoxes, which may be shorter than ids, so the ids are
    // taken from there.
    for (size_t i = 0; i < layoutBoxes.size(); ++i)
        placements.push_back(NodePlacement{layoutBoxes[i].id, positions[i]});
    return placements;
}

void GraphPanel::LayOut(const PanelContext& context) {
    // With nothing selected the whole graph is laid out; one MoveNodes call makes it a single undo
    // step.
    const std::vector<int> ids =
        context.selection.nodeIds.empty() ? AllIds() : context.selection.nodeIds;
    const std::vector<NodePlacement> placements = Arrangement(ids);
    if (placements.empty()) return;
    std::string error;
    if (!commands->MoveNodes(placements, error)) Refuse(error);
    Edited();
}
