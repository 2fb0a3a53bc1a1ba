#pragma once
// The production as a node graph: every node of the document as a box at its
// editor position, wires from outputs to inputs, zoomed with the wheel about
// the pointer and panned with the middle button. A click, Shift+click or a
// box on empty canvas selects (sharing the editor's one selection); dragging
// nodes moves them, dragging between ports connects, lifting a wire off an
// input moves or removes it, Tab or a double-click adds a node at the pointer,
// and Delete, Ctrl+D, Ctrl+C, Ctrl+V and Ctrl+L remove, duplicate, copy, paste
// and lay out the selection. Every change goes through GraphCommands (one undo
// step a gesture); without them the panel only shows and selects. While the
// production plays, value nodes show their value at the playhead (a spline
// its curve) and nodes no active clip reaches are dimmed. Only the boxes
// inside the visible canvas are drawn and hit-tested, found through a spatial
// index rebuilt when the document changes; it keeps ids, never nodes. The
// drawing is in GraphPanelDrawing.cpp.
#include <imgui.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "preview/AddNodeMenu.h"
#include "preview/GraphCommands.h"
#include "preview/GraphNodeShape.h"
#include "preview/GraphSpatialIndex.h"
#include "preview/PanelContext.h"
#include "preview/SplinePreview.h"

class GraphPanel {
public:
    static constexpr float MinZoom = 0.1f;
    static constexpr float MaxZoom = 4.0f;

    // The panel's window, first shown at position with size; commands may be null.
    void Build(const PanelContext& context, GraphCommands* commands, const ImVec2& position,
               const ImVec2& size);

    // Whether the pointer was over the panel's canvas (or its window) in the last Build.
    bool PointerOverCanvas() const { return pointerOverCanvas; }
    bool PointerOverPanel() const { return pointerOverPanel; }

    // Shows the whole graph, or the selected nodes, in the canvas.
    void FrameAll();
    void FrameSelection(const EditorSelection& selection);
    // Shows canvas point centre in the middle of the canvas at zoom (clamped).
    void ShowAt(Vec2 centre, float zoom);

    float Zoom() const { return zoom; }
    ImVec2 CanvasToScreen(Vec2 point) const;
    Vec2 ScreenToCanvas(ImVec2 point) const;
    // Where a node's ports and its middle are on screen, as last drawn; false for an unknown node.
    bool OutputPortAt(int id, ImVec2& at) const;
    bool InputPortAt(const NodeDirectory& directory, int id, const std::string& slotName,
                     int sourceIndex, ImVec2& at) const;
    bool NodeCentreAt(int id, ImVec2& at) const;
    // The ids of the nodes the last Build drew.
    const std::vector<int>& DrawnNodes() const { return drawnIds; }
    // The sentence of the last refused edit while it shows, else "".
    const std::string& Refusal() const { return refusal; }
    const AddNodeMenu& Menu() const { return menu; }
    // Whether the last Build asked the commands for an edit: the nodes it
    // read before may be gone, so the caller reads the document's nodes again.
    bool EditedThisFrame() const { return editedThisFrame; }

private:
    // What drawing a node needs, read from it when the document changes, so
    // that a frame touches only the nodes whose text it shows.
    struct Wire {
        int sourceBox = -1;  // the box the row draws from
        int userBox = -1;    // the box whose row it is
        uint32_t row = 0;
    };
    struct Box {
        int id = -1;
        CanvasRect rect;
        GraphNodeShape::LiveView live = GraphNodeShape::LiveView::None;
        uint32_t titleColour = 0;
        uint32_t outputColour = 0;
        std::vector<uint32_t> rowColours;  // each input row's port
        std::vector<Wire> inputs;          // wires into its rows from other boxes
        std::vector<Wire> outputs;         // wires from it into other boxes' rows
    };
    // A port under the pointer: the output of node id, or its input row.
    // Plain values: a wire's loose end outlives the frame it began in.
    struct PortHit {
        int id = -1;
        bool output = false;
        std::string slotName;  // of an input
        int32_t type = 0;      // what the port gives or takes
        int sourceIndex = -1;  // the row's place among a multi slot's sources, -1 free or single
        bool multi = false;
        int sourceId = -1;  // the document node wired into an input, or -1
    };
    enum class Gesture { None, Pan, BoxSelect, MoveNodes, Wire };

    void Refresh(const PanelContext& context);
    void Draw(const PanelContext& context, ImDrawList& drawList);
    void DrawBox(ImDrawList& drawList, const Box& box, bool selected);
    void DrawText(ImDrawList& drawList, const Node& node, Vec2 topLeft);
    void DrawLive(ImDrawList& drawList, Node& node, const Box& box, Vec2 topLeft);
    void DrawCurve(ImDrawList& drawList, const SplineSamples& samples, Vec2 areaTopLeft) const;
    // Marks the boxes of the nodes the clips active at the playhead reach.
    void FindReached(const PanelContext& context);
    void DrawWires(ImDrawList& drawList);
    void DrawWire(ImDrawList& drawList, Vec2 from, Vec2 to, uint32_t colour) const;
    void DrawGesture(const PanelContext& context, ImDrawList& drawList);
    void HandleMouse(const PanelContext& context);
    void HandleKeys(const PanelContext& context);
    void FinishMove();
    void FinishBox(const PanelContext& context, Vec2 pointer);
    // The connection a wire dropped on target would make; false when none.
    bool WireTarget(const PortHit& target, int& fromId, int& toId, std::string& slotName) const;
    void ShowWireFeedback(const PanelContext& context, Vec2 pointer);
    void FinishWire(const PanelContext& context, Vec2 pointer);
    void OpenMenu(const PortHit& looseEnd);
    void AddFromMenu(const PanelContext& context, const MenuChoice& choice);
    void LayOut(const PanelContext& context);
    bool AllAtOnePlace() const;
    std::vector<int> AllIds() const;
    // Where the layout puts the nodes ids, from the top-left of where they are.
    std::vector<NodePlacement> Arrangement(const std::vector<int>& ids) const;
    bool HitPort(const PanelContext& context, Vec2 point, PortHit& hit) const;
    int HitNode(Vec2 point) const;
    Vec2 DrawnTopLeft(int id) const;  // a node being moved shows at its new place
    const Box* BoxOf(int id) const;
    void Refuse(const std::string& sentence);
    void FrameRect(const CanvasRect& rect);

    GraphCommands* commands = nullptr;
    // The view: canvas point scroll shows at the canvas' top-left corner.
    Vec2 scroll{-40.0f, -40.0f};
    float zoom = 1.0f;
    ImVec2 canvasOrigin;
    ImVec2 canvasSize{1.0f, 1.0f};
    bool pointerOverCanvas = false;
    bool pointerOverPanel = false;

    // The boxes as the document stood when last refreshed.
    std::vector<Box> boxes;
    std::unordered_map<int, size_t> boxOf;
    GraphSpatialIndex index;
    size_t refreshedRevision = static_cast<size_t>(-1);
    const void* refreshedNodes = nullptr;
    size_t refreshedCount = 0;
    bool refreshWanted = true;
    bool editedThisFrame = false;
    void Edited() {
        refreshWanted = true;
        editedThisFrame = true;
    }

    // By box: reached from a clip active at the playhead (known with a movie).
    std::vector<bool> reached;
    bool reachKnown = false;
    bool reachedStale = true;
    std::vector<int> activeClipIds;  // the clips reached was found from

    std::vector<int> visible;            // box numbers inside the view this frame
    std::vector<uint32_t> visibleStamp;  // by box: the frame that last found it visible
    uint32_t frameStamp = 0;
    std::vector<int> drawnIds;
    std::vector<NodeRow> rows;  // scratch

    Gesture gesture = Gesture::None;
    Vec2 gestureStart;  // canvas
    Vec2 moveOffset;    // while moving nodes
    std::unordered_set<int> movedIds;
    PortHit wireFrom;       // the port the wire was dragged from
    int liftedSource = -1;  // the source of a wire lifted off an input, or -1
    bool boxAdds = false;   // Shift held as the box began
    std::string refusal;
    ImVec2 refusalAt;

    AddNodeMenu menu;
    Vec2 menuCanvasPosition;
    PortHit menuWire;  // the loose wire the menu was opened from (id -1: none)
    // Framing asked for before the canvas' size or the boxes were known.
    enum class PendingFrame { None, All, FirstView };
    PendingFrame pendingFrame = PendingFrame::FirstView;
};
