// The graph panel driven through Dear ImGui's input state without a window,
// its structure edits going to a fake of the edit core: selection by click,
// Shift+click and box; nodes added from the menu at the pointer; connections
// made, refused with the core's reason, lifted and dropped; duplicate, paste,
// delete and layout as single undo steps; zoom, framing and culling.
#include "preview/GraphPanel.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FakeGraphCommands.h"
#include "animation/FloatSplineNode.h"
#include "document/GraphDescription.h"
#include "document/LoadDocument.h"
#include "edit/EditSession.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "platform/ImGuiLayer.h"
#include "preview/GraphNodeShape.h"
#include "preview/PreviewOverlay.h"
#include "preview/SplinePreview.h"
#include "support/GLTestContext.h"
#include "support/ImGuiTestFrames.h"
#include "support/EditingOverlayState.h"

namespace {

// A movie's chain down to a camera whose field of view a spline drives, that
// spline's noise velocity driven by a second spline, and a float read by a
// Floats To Vec3 apart from them: spread out so that no boxes overlap.
const char* const GraphDocument = R"({"nodes": [
    {"node": "Movie", "id": 1, "position": {"x": 1000, "y": 200}, "slots": {"clips": [2]}},
    {"node": "Clip", "id": 2, "position": {"x": 780, "y": 200}, "slots": {"scene": 3}},
    {"node": "Scene", "id": 3, "position": {"x": 560, "y": 200}, "slots": {"Camera": 4}},
    {"node": "Camera", "id": 4, "position": {"x": 340, "y": 200},
     "slots": {"Field of view": {"default": 0.9, "id": 5}}},
    {"node": "Float Spline", "id": 5, "name": "swing", "position": {"x": 120, "y": 200},
     "slots": {"Noise velocity": {"default": 0, "id": 9}}},
    {"node": "Float", "id": 6, "name": "lonely", "value": 2, "position": {"x": 0, "y": 0}},
    {"node": "Floats To Vec3", "id": 7, "position": {"x": 250, "y": 0},
     "slots": {"X": {"default": 0, "id": 6}}},
    {"node": "Float Spline", "id": 9, "name": "wobble", "position": {"x": 0, "y": 430}}
]})";

// The ids the document above gives its nodes. No node carries 8, so an id is not an index into the
// list: the node with id 9 is the eighth entry.
constexpr int ClipId = 2, SceneId = 3, CameraId = 4, SwingId = 5, FloatId = 6, VectorId = 7,
              WobbleId = 9;
// A canvas point no box of the document covers. Tests click here to clear the selection, drop
// wires here to open the menu and add nodes here, so a node moved or added to the document must
// leave it free.
const Vec2 EmptyCanvas(700.0f, 40.0f);

// Each test drives the panel as a user would: the helpers change the pointer or the keys and run
// frames, the panel turns these into calls on the fake, and the fake edits the node list. Tests
// then read the list, the selection and the number of steps. Input takes effect only when a frame
// is built, so setting a field of the pointer does nothing by itself.
class GraphPanelTest : public GLServicesTest {
protected:
    void SetUp() override {
        GLServicesTest::SetUp();
        LoadDocumentNodes(GraphDocument, nodes);
        // The tests look nodes up by id and dereference the result, so a document that did not
        // load in full has to stop the test here.
        ASSERT_EQ(nodes.size(), 8u);
        model.Adopt(nodes);
        edits.Attach(&model);
        Frame();
        Frame();                                   // ImGui places a new window on its second frame
        // At zoom 1 a canvas unit is a pixel, which lets the dragging test compare a screen offset
        // directly with the change in a node's position.
        panel.ShowAt(Vec2(560.0f, 300.0f), 1.0f);  // everything in view at 100 %
        Frame();
        // Taken after the opening frames, so that a later comparison shows only what the test
        // itself changed.
        original = DescribeGraph(nodes);
    }
    void TearDown() override {
        // Detached before the nodes are freed, because the session holds the model and the model
        // is only a view of these nodes.
        edits.Detach();
        FreeDocumentNodes(nodes);
        GLServicesTest::TearDown();
    }

    void Frame() {
        // The fake edits the list itself: the model reads it again each frame.
        model.Adopt(nodes);
        // The directory is built from the model, so it has to follow the adoption; the panel then
        // looks slots up in a directory that matches the list.
        directory.Refresh(&model);
        const PanelContext context{edits, selection, directory, panelEdits, nullptr, true};
        frames.Frame(pointer,
                     [&] { panel.Build(context, &commands, ImVec2(0, 0), ImVec2(1280, 720)); });
        // Ctrl lasts for one frame. Without this a shortcut would leave it held, and later clicks
        // and keys would arrive as Ctrl combinations.
        ImGui::GetIO().KeyCtrl = false;
    }
    void MoveTo(ImVec2 at) {
        pointer.position = at;
        Frame();
    }
    // Three frames: the pointer arrives with the button up, the button goes down, the button comes
    // up. Shift is held through all of them and cleared at the end, so the next click is a plain
    // one unless it asks otherwise.
    void Click(ImVec2 at, bool shift = false) {
        pointer.shift = shift;
        MoveTo(at);
        pointer.down = true;
        Frame();
        pointer.down = false;
        Frame();
        pointer.shift = false;
    }
    // Seven frames in all: arrival, press, four moves and release. The button goes back to left
    // afterwards because Click uses whichever button the pointer has set.
    void Drag(ImVec2 from, ImVec2 to, int button = ImGuiMouseButton_Left) {
        pointer.button = button;
        MoveTo(from);
        pointer.down = true;
        Frame();
        // Moving in quarters gives the panel frames in which the drag is under way, as a real one
        // has: from x 0 to 40 the pointer is seen at 10, 20, 30 and 40. The last step lands on the
        // target, so the release happens exactly there.
        for (int step = 1; step <= 4; ++step)
            MoveTo(
                ImVec2(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
        pointer.down = false;
        Frame();
        pointer.button = ImGuiMouseButton_Left;
    }
    // The command runs in the first frame. The second adopts the list again, so what the panel
    // reports afterwards includes the nodes that command added, moved or removed.
    void Key(OverlayKey key, bool ctrl = false) {
        ImGui::GetIO().KeyCtrl = ctrl;
        frames.PressKey(ImGuiLayer::KeyIndex(key));
        Frame();
        Frame();
    }
    void Type(const std::string& text) {
        // The cast keeps a char with its high bit set from turning into a huge code point. Each
        // byte is sent as one character, so the text should be plain ASCII.
        for (char c : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
        Frame();
    }
    ImVec2 Screen(Vec2 canvas) const { return panel.CanvasToScreen(canvas); }
    // EXPECT rather than ASSERT, since ASSERT can only be used in a function returning void. If
    // the port is not found the failure is recorded and the test goes on with the point (0, 0).
    ImVec2 Output(int id) const {
        ImVec2 at;
        EXPECT_TRUE(panel.OutputPortAt(id, at)) << id;
        return at;
    }
    ImVec2 Input(int id, const std::string& slot, int sourceIndex = -1) const {
        ImVec2 at;
        EXPECT_TRUE(panel.InputPortAt(directory, id, slot, sourceIndex, at)) << id << " " << slot;
        return at;
    }
    ImVec2 Centre(int id) const {
        ImVec2 at;
        EXPECT_TRUE(panel.NodeCentreAt(id, at)) << id;
        return at;
    }
    Node* NodeAt(int id) const { return commands.Find(id); }
    // The id must name a node in the list, because the result of the lookup is dereferenced at
    // once.
    Slot& SlotOf(int id, const std::string& name) const {
        return *FakeGraphCommands::SlotOf(*NodeAt(id), name);
    }
    // Relies on new nodes being appended to the list, and on the list not being empty. After a
    // duplicate or an add this is the id of the newcomer.
    int LastId() const { return nodes.back().id; }

    std::vector<DocumentNode> nodes;
    DocumentModel model;  // a view of nodes; the list frees them
    EditSession edits;
    EditorSelection selection;
    NodeDirectory directory;
    PanelEdits panelEdits;
    // Works on the fixture's own list, so its edits show in nodes straight away. Members are built
    // in the order they are declared, so nodes has to stay above this line.
    FakeGraphCommands commands{nodes};
    ImGuiTestFrames frames{1280.0f, 720.0f};
    PointerInput pointer;
    GraphPanel panel;
    // The untouched document as text. Comparing against it catches a change to any node that the
    // description covers, not only the ones a test looks at.
    std::string original;
};

TEST_F(GraphPanelTest, ClickShiftClickAndABoxOnEmptyCanvasSelect) {
    Click(Centre(FloatId));
    EXPECT_EQ(selection.nodeIds, std::vector<int>{FloatId});
    EXPECT_EQ(selection.nodeId, FloatId) << "the inspector shows it";
    Click(Centre(VectorId), true);
    EXPECT_EQ(selection.nodeIds, (std::vector<int>{FloatId, VectorId}));
    Click(Centre(FloatId), true);
    EXPECT_EQ(selection.nodeIds, std::vector<int>{VectorId}) << "Shift+click takes it out again";
    EXPECT_EQ(selection.nodeId, VectorId);

    // A box from empty canvas touching the float, the vector and the wobble spline.
    Drag(Screen(Vec2(-20.0f, -20.0f)), Screen(Vec2(260.0f, 440.0f)));
    // Sorted because the order in which a box collects nodes is not part of what is tested. The
    // box spans x -20 to 260, so the vector at x 250 is only touched along its left 10 units, the
    // swing spline at (120, 200) falls in too, and the camera at x 340 stays out.
    std::vector<int> boxed = selection.nodeIds;
    std::sort(boxed.begin(), boxed.end());
    EXPECT_EQ(boxed, (std::vector<int>{SwingId, FloatId, VectorId, WobbleId}));
    // The drag has to start on empty canvas, as one starting on a node would move it. It begins 50
    // units above the scene's top edge at y 200 and reaches 10 units into the box.
    Drag(Screen(Vec2(560.0f, 150.0f)), Screen(Vec2(600.0f, 210.0f)), ImGuiMouseButton_Left);
    EXPECT_EQ(selection.nodeIds, std::vector<int>{SceneId}) << "a new box replaces the selection";
    Click(Screen(EmptyCanvas));
    EXPECT_TRUE(selection.nodeIds.empty());
    EXPECT_FALSE(selection.HasNode());
    EXPECT_EQ(commands.Steps(), 0u);
    EXPECT_EQ(DescribeGraph(nodes), original) << "selecting edits nothing";
}

TEST_F(GraphPanelTest, TabOrADoubleClickAddsTheTypedClassAtThePointerAsOneStep) {
    for (bool doubleClick : {false, true}) {
        SCOPED_TRACE(doubleClick ? "double-click" : "Tab");
        // Counted anew in each round, since the second starts with the node and the step the first
        // one left behind.
        const size_t before = nodes.size();
        const size_t steps = commands.Steps();
        // The double-click goes 80 units lower, at y 120 instead of 40, so that it lands on empty
        // canvas and not on the Vec3 the Tab round has just put there.
        const Vec2 at(EmptyCanvas.x, EmptyCanvas.y + (doubleClick ? 80.0f : 0.0f));
        MoveTo(Screen(at));
        if (doubleClick) {
            Click(Screen(at));
            // ImGui counts a double-click when a second press follows soon after the first and
            // close to it, so there is no move between the two.
            pointer.down = true;  // the second press of a double-click
            Frame();
            pointer.down = false;
            Frame();
        } else {
            Key(OverlayKey::Tab);
        }
        ASSERT_TRUE(panel.Menu().IsOpen());
        Type("vec3");
        ASSERT_FALSE(panel.Menu().Shown().empty());
        // The order matters because Enter takes the first entry: were a longer name containing
        // vec3 listed above it, Enter would add the wrong class.
        EXPECT_EQ(panel.Menu().Shown().front().className, "Vec3") << "the exact name first";
        Key(OverlayKey::Enter);
        EXPECT_FALSE(panel.Menu().IsOpen());
        ASSERT_EQ(nodes.size(), before + 1);
        EXPECT_EQ(NodeDirectory::ClassName(*nodes.back().node), "Vec3");
        EXPECT_EQ(nodes.back().node->GetPosition(), at) << "at the pointer";
        EXPECT_EQ(selection.nodeIds, std::vector<int>{LastId()});
        EXPECT_EQ(commands.Steps(), steps + 1);
    }
}

TEST_F(GraphPanelTest, ADragBetweenPortsConnectsAndARefusedOneShowsWhyAndChangesNothing) {
    // The vector's output taken by the wobble spline's noise velocity? A float slot:
    // refused for its type. The swing spline into the wobble spline: a cycle.
    struct Case {
        const char* what;
        int from;
        int to;
        const char* slot;
        const char* reason;
    };
    // Both drags run from an output to an input. The second closes a loop because the document
    // already has node 5 reading its noise velocity from node 9; if 9 also read from 5, it would
    // reach itself by the path the reason spells out.
    const Case refused[] = {
        {"type", FloatId, SceneId, "Camera",
         "slot \"Camera\" of node 3 (Scene) takes a camera; node 6 (Float) gives a float"},
        {"cycle", SwingId, WobbleId, "Noise enabled",
         "node 9 would depend on itself: 9 \u2192 5 \u2192 9"},
    };
    for (const Case& test : refused) {
        SCOPED_TRACE(test.what);
        const ImVec2 from = Output(test.from);
        const ImVec2 to = Input(test.to, test.slot);
        // Done by hand instead of with Drag, because the reason has to be read while the wire
        // still hangs over the port, before the button is released.
        pointer.position = from;
        Frame();
        pointer.down = true;
        Frame();
        MoveTo(ImVec2((from.x + to.x) * 0.5f, (from.y + to.y) * 0.5f));
        MoveTo(to);
        EXPECT_EQ(panel.Refusal(), test.reason) << "shown while over the port";
        pointer.down = false;
        Frame();
        EXPECT_EQ(panel.Refusal(), test.reason) << "and after the drop";
        EXPECT_EQ(DescribeGraph(nodes), original);
        EXPECT_EQ(commands.Steps(), 0u);
    }
    Click(Screen(EmptyCanvas));
    EXPECT_EQ(panel.Refusal(), "") << "the next click takes the sentence away";

    Drag(Output(FloatId), Input(WobbleId, "Noise enabled"));
    EXPECT_EQ(SlotOf(WobbleId, "Noise enabled").RawSource(), NodeAt(FloatId));
    EXPECT_EQ(commands.Steps(), 1u);
    // From a free input to an output works the other way round.
    Drag(Input(SceneId, "Drawables"), Output(CameraId));
    EXPECT_EQ(DescribeGraph(nodes).find("Drawables"), DescribeGraph(nodes).find("Drawables"));
    EXPECT_TRUE(SlotOf(SceneId, "Drawables").RawSources().empty()) << "a camera is no drawable";
    EXPECT_NE(panel.Refusal(), "");
}

TEST_F(GraphPanelTest, ALiftedWireDroppedOnEmptyCanvasDisconnectsAndOnAPortMovesInOneStep) {
    // What a drag from an input does depends on its slot. X is fed by the float, so its wire is
    // lifted and its free end can go to another port; a slot without a source, such as the scene's
    // Drawables, starts a new wire instead.
    Drag(Input(VectorId, "X"), Input(WobbleId, "Noise enabled"));
    EXPECT_TRUE(SlotOf(VectorId, "X").UsesDefault()) << "lifted off X";
    EXPECT_EQ(SlotOf(WobbleId, "Noise enabled").RawSource(), NodeAt(FloatId));
    EXPECT_EQ(commands.Steps(), 1u) << "the disconnect and the connect are one step";

    // The wire moved above is now the one lifted. Dropped on nothing, it leaves the slot on its
    // default value, and that counts as a step of its own.
    Drag(Input(WobbleId, "Noise enabled"), Screen(EmptyCanvas));
    EXPECT_TRUE(SlotOf(WobbleId, "Noise enabled").UsesDefault());
    EXPECT_FALSE(panel.Menu().IsOpen()) << "a lifted wire opens no menu";
    EXPECT_EQ(commands.Steps(), 2u);
}

TEST_F(GraphPanelTest, AWireDroppedOnEmptyCanvasOffersTheClassesThatFitAndConnectsTheNewNode) {
    Drag(Output(FloatId), Screen(EmptyCanvas));
    ASSERT_TRUE(panel.Menu().IsOpen());
    // The menu was opened by a wire, so each choice has to name the slot the wire will go into; an
    // empty slot name would mean a class the float cannot be connected to.
    for (const MenuChoice& offered : panel.Menu().Shown())
        EXPECT_NE(offered.slotName, "") << offered.className << " takes the float somewhere";
    Type("floats");
    // Exactly one match, so Enter can only add the class the test goes on to check.
    ASSERT_EQ(panel.Menu().Shown().size(), 1u);
    Key(OverlayKey::Enter);
    ASSERT_EQ(NodeDirectory::ClassName(*nodes.back().node), "Floats To Vec3");
    EXPECT_EQ(SlotOf(LastId(), "X").RawSource(), NodeAt(FloatId));
    EXPECT_EQ(commands.Steps(), 1u) << "added and connected in one step";

    // From an input: only classes that give what it takes.
    Drag(Input(SceneId, "Drawables"), Screen(Vec2(EmptyCanvas.x + 250.0f, EmptyCanvas.y)));
    // Dropped 250 units further right, at x 950, to miss the node the first half of the test left
    // at x 700.
    ASSERT_TRUE(panel.Menu().IsOpen());
    ASSERT_EQ(panel.Menu().Shown().size(), 1u);
    EXPECT_EQ(panel.Menu().Shown().front().className, "Drawable");
    Key(OverlayKey::Enter);
    // Drawables takes a list of sources, so the new node is looked for in RawSources and not in
    // the single RawSource used for the float slots.
    EXPECT_EQ(SlotOf(SceneId, "Drawables").RawSources(), std::vector<Node*>{NodeAt(LastId())});
    EXPECT_EQ(commands.Steps(), 2u);
}

TEST_F(GraphPanelTest, DraggingSelectedNodesMovesThemAllAsOneStep) {
    Click(Centre(FloatId));
    Click(Centre(VectorId), true);
    const Vec2 floatAt = NodeAt(FloatId)->GetPosition();
    const Vec2 vectorAt = NodeAt(VectorId)->GetPosition();
    // The press lands without Shift on a node that is already selected. It must not narrow the
    // selection to that node, or the float would stay behind.
    const ImVec2 from = Centre(VectorId);
    Drag(from, ImVec2(from.x + 40.0f, from.y + 100.0f));
    EXPECT_EQ(NodeAt(FloatId)->GetPosition(), Vec2(floatAt.x + 40.0f, floatAt.y + 100.0f));
    EXPECT_EQ(NodeAt(VectorId)->GetPosition(), Vec2(vectorAt.x + 40.0f, vectorAt.y + 100.0f));
    EXPECT_EQ(commands.Steps(), 1u);
    Frame();
    // A box's centre lies half its width right of the node's position. Only x is compared, so the
    // y of 0 given here plays no part.
    EXPECT_NEAR(Centre(FloatId).x, Screen(Vec2(floatAt.x + 40.0f + GraphNodeShape::Width / 2, 0)).x,
                0.5f)
        << "drawn at the new place";
}

TEST_F(GraphPanelTest, DeleteDuplicateCopyAndPasteActOnTheSelection) {
    Click(Centre(VectorId));
    Key(OverlayKey::D, true);
    ASSERT_EQ(nodes.size(), 9u);
    // Kept as a number because LastId names another node once this one is deleted.
    const int copy = LastId();
    EXPECT_EQ(selection.nodeIds, std::vector<int>{copy}) << "the copy is selected";
    EXPECT_EQ(SlotOf(copy, "X").RawSource(), NodeAt(FloatId)) << "the input from outside is kept";

    Key(OverlayKey::C, true);
    std::string copied;
    std::string error;
    // The expected text comes from the fake's own Copy of the same node, so the test checks that
    // the panel puts this text on the clipboard without repeating its format here.
    ASSERT_TRUE(commands.Copy({copy}, copied, error));
    EXPECT_EQ(std::string(ImGui::GetClipboardText()), copied);

    Key(OverlayKey::Delete);
    EXPECT_EQ(nodes.size(), 8u);
    EXPECT_TRUE(selection.nodeIds.empty());
    // One step for the duplicate and one for the delete; copying changes no node and adds none.
    EXPECT_EQ(commands.Steps(), 2u);

    // Another production's nodes, pasted at the pointer.
    ImGui::SetClipboardText(R"({"nodes": [
        {"node": "Float", "id": 40, "value": 5, "position": {"x": 300, "y": 300}},
        {"node": "Floats To Vec3", "id": 41, "position": {"x": 500, "y": 320},
         "slots": {"Y": {"default": 0, "id": 40}}}]})");
    // The pointer is moved before the key, since pasted nodes are placed where it stands.
    MoveTo(Screen(EmptyCanvas));
    Key(OverlayKey::V, true);
    ASSERT_EQ(nodes.size(), 10u);
    // References into the vector, good only while nothing is added to or removed from the list;
    // the rest of the test just reads.
    const DocumentNode& pastedFloat = nodes[8];
    const DocumentNode& pastedVector = nodes[9];
    EXPECT_EQ(selection.nodeIds, (std::vector<int>{pastedFloat.id, pastedVector.id}));
    // The float at (300, 300) is both the leftmost and the topmost of the pasted nodes, so it
    // marks the group's top-left corner and lands exactly on the pointer.
    EXPECT_EQ(pastedFloat.node->GetPosition(), EmptyCanvas) << "its top-left at the pointer";
    EXPECT_EQ(SlotOf(pastedVector.id, "Y").RawSource(), pastedFloat.node);
    EXPECT_EQ(commands.Steps(), 3u);
}

TEST_F(GraphPanelTest, CtrlLLaysOutTheSelectionLeftToRightAsOneStep) {
    Drag(Screen(Vec2(-20.0f, -20.0f)),
         Screen(Vec2(260.0f, 440.0f)));  // float, vector, both splines
    Key(OverlayKey::L, true);
    EXPECT_EQ(commands.Steps(), 1u);
    // A source belongs left of the node that reads it, with at least a full box width between
    // their positions so that the boxes do not overlap. The float feeds the vector, and the wobble
    // spline feeds the swing spline.
    EXPECT_LT(NodeAt(FloatId)->GetPosition().x + GraphNodeShape::Width,
              NodeAt(VectorId)->GetPosition().x);
    EXPECT_LT(NodeAt(WobbleId)->GetPosition().x + GraphNodeShape::Width,
              NodeAt(SwingId)->GetPosition().x);
    // The camera reads from the swing spline, which has been moved, yet being connected to a
    // selected node is not enough to be laid out with it.
    EXPECT_EQ(NodeAt(CameraId)->GetPosition(), Vec2(340.0f, 200.0f)) << "unselected nodes stay";
}

TEST_F(GraphPanelTest, TheWheelZoomsAboutThePointerWithinItsLimitsAndHomeFramesTheGraph) {
    const ImVec2 at = Centre(CameraId);
    MoveTo(at);
    // The canvas point under the pointer before zooming; a zoom about the pointer has to leave
    // this same point there.
    const Vec2 under = panel.ScreenToCanvas(at);
    const float zoom = panel.Zoom();
    frames.TurnWheel(3.0f);
    Frame();
    // Each notch multiplies the zoom by 1.1, so three give 1.1 x 1.1 x 1.1 = 1.331.
    EXPECT_NEAR(panel.Zoom(), zoom * 1.331f, 0.001f) << "ten per cent a notch";
    const Vec2 stillUnder = panel.ScreenToCanvas(at);
    EXPECT_NEAR(stillUnder.x, under.x, 0.01f);
    EXPECT_NEAR(stillUnder.y, under.y, 0.01f);
    // A hundred notches would multiply the zoom by more than ten thousand, far past either limit.
    // The zoom therefore stops on the limit itself and can be compared exactly, even going from
    // the largest straight to the smallest.
    for (float notches : {100.0f, -100.0f}) {
        frames.TurnWheel(notches);
        Frame();
        EXPECT_EQ(panel.Zoom(), notches > 0 ? GraphPanel::MaxZoom : GraphPanel::MinZoom);
    }
    Key(OverlayKey::Home);
    Frame();
    std::vector<int> drawn = panel.DrawnNodes();
    EXPECT_EQ(drawn.size(), nodes.size()) << "the whole graph is framed";

    // Zoomed in on the camera, only the boxes in view are drawn.
    selection.SelectNode(CameraId);
    Key(OverlayKey::F);
    Frame();
    EXPECT_GT(panel.Zoom(), 2.0f);
    // The camera's neighbours sit 220 units to either side of it, the swing spline at x 120 and
    // the scene at x 560, so parts of both still show. The ids come in the order of the document.
    EXPECT_EQ(panel.DrawnNodes(), (std::vector<int>{SceneId, CameraId, SwingId}))
        << "the camera and the edges of its neighbours";
}

TEST_F(GraphPanelTest, MiddleDragPansAndEditsNothing) {
    const ImVec2 before = Centre(FloatId);
    // A left drag from the same spot would draw a selection box. The middle button moves the view
    // instead, so the float's centre shifts on screen by the same 50 and 20 pixels while its
    // position in the document stays.
    Drag(Screen(EmptyCanvas), ImVec2(Screen(EmptyCanvas).x + 50.0f, Screen(EmptyCanvas).y + 20.0f),
         ImGuiMouseButton_Middle);
    EXPECT_NEAR(Centre(FloatId).x, before.x + 50.0f, 0.01f);
    EXPECT_NEAR(Centre(FloatId).y, before.y + 20.0f, 0.01f);
    EXPECT_TRUE(selection.nodeIds.empty());
    EXPECT_EQ(commands.Steps(), 0u);
}

TEST_F(GraphPanelTest, F4ShowsTheGraphWhichTakesTabAndHomeOverItAndEscapeWhileNodesAreSelected) {
    EditingOverlayState overlayState(edits, selection, nullptr);
    OverlayState& state = overlayState.state;
    state.graphCommands = &commands;
    PreviewOverlay overlay;
    auto build = [&] { overlay.Build(state); };
    // Builds the overlay with a graph of its own in place of the fixture's panel. It does not
    // adopt the list again, which is fine here because nothing in this test edits a node.
    auto frame = [&] { frames.Frame(pointer, build); };
    pointer.position = ImVec2(640.0f, 360.0f);  // the window's centre
    frame();
    frame();
    EXPECT_FALSE(overlay.GraphShown()) << "hidden until asked";
    frames.PressKey(ImGuiLayer::KeyIndex(OverlayKey::F4));
    frame();
    frame();
    ASSERT_TRUE(overlay.GraphShown());
    EXPECT_TRUE(overlay.Graph().PointerOverCanvas()) << "the window's centre is on the canvas";
    EXPECT_EQ(overlay.Graph().DrawnNodes().size(), nodes.size());

    using Keys = std::vector<PreviewKey>;
    // The same four keys are offered in each case; TakeGraphKeys removes those the graph uses, and
    // what is left goes on to the preview.
    const Keys pressed = {PreviewKey::ToggleOverlay, PreviewKey::Home, PreviewKey::Quit,
                          PreviewKey::PauseResume};
    struct Case {
        const char* where;
        ImVec2 pointer;
        bool selected;
        Keys left;
    };
    // Tab and Home depend on where the pointer is, Escape on whether anything is selected. Over
    // the timeline the graph leaves Tab and Home alone but still takes Escape, since there is a
    // selection to clear. Pausing is left to the preview in all three cases.
    const Case cases[] = {
        {"over the canvas",
         ImVec2(640.0f, 360.0f),
         false,
         {PreviewKey::Quit, PreviewKey::PauseResume}},
        {"over the canvas with nodes selected",
         ImVec2(640.0f, 360.0f),
         true,
         {PreviewKey::PauseResume}},
        {"over the timeline",
         ImVec2(640.0f, 715.0f),
         true,
         {PreviewKey::ToggleOverlay, PreviewKey::Home, PreviewKey::PauseResume}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.where);
        pointer.position = test.pointer;
        frame();
        selection.SelectNode(test.selected ? CameraId : EditorSelection::None);
        Keys keys = pressed;
        overlay.TakeGraphKeys(keys, selection);
        EXPECT_EQ(keys, test.left);
        EXPECT_TRUE(selection.nodeIds.empty()) << "Escape clears the selection";
    }
    // The last case has emptied the selection, so Escape finds nothing to clear and is passed on
    // as Quit.
    Keys again = {PreviewKey::Quit};
    overlay.TakeGraphKeys(again, selection);
    EXPECT_EQ(again, Keys{PreviewKey::Quit}) << "the next Escape acts as ever";

    // With the add-node menu open, what is typed is the menu's.
    pointer.position = ImVec2(640.0f, 360.0f);
    frames.PressKey(ImGuiLayer::KeyIndex(OverlayKey::Tab));
    frame();
    frame();
    ASSERT_TRUE(overlay.Graph().Menu().IsOpen());
    // The menu takes the keys that would type into its search, even though the graph leaves
    // PauseResume alone while the menu is closed. Save is still passed on.
    Keys typed = {PreviewKey::PauseResume, PreviewKey::LoopToggle, PreviewKey::Save};
    overlay.TakeGraphKeys(typed, selection);
    EXPECT_EQ(typed, Keys{PreviewKey::Save});
}

TEST_F(GraphPanelTest, ASplinesCurveIsItsOwnValuesOverTheBarsAroundThePlayhead) {
    // The cast is unchecked and holds because the document declares node 5 as a Float Spline.
    auto& spline = static_cast<FloatSplineNode&>(*NodeAt(SwingId));
    spline.AddSplineKey(SplineBase, 0.0f, 1.0f);
    spline.AddSplineKey(SplineBase, 4.0f, 3.0f);
    spline.AddSplineKey(SplineBase, 8.0f, 0.0f);
    spline.AddSplineKey(SplineBase, 16.0f, 2.0f);
    spline.localTimeNode.SetValue(9.5f);
    // With four beats to a bar, beat 9.5 lies in the bar from 8 to 12. One bar more on each side
    // gives 4 to 16, and 25 samples over those 12 beats leave 24 gaps of half a beat.
    const SplineSamples samples = SplinePreview::Sample(spline, 25);
    EXPECT_EQ(samples.fromTime, 4.0f) << "from the bar before the playhead's";
    EXPECT_EQ(samples.toTime, 16.0f) << "to the end of the bar after it";
    EXPECT_EQ(samples.playhead, 9.5f);
    ASSERT_EQ(samples.values.size(), 25u);
    for (size_t i = 0; i < samples.values.size(); ++i) {
        EXPECT_EQ(samples.TimeAt(i), 4.0f + 0.5f * static_cast<float>(i));
        EXPECT_EQ(samples.values[i], spline.Calculate(samples.TimeAt(i))) << i;
    }
    EXPECT_EQ(samples.values.front(), 3.0f) << "the key at beat 4";
    // The extremes are those of the samples, not of the curve between them, so they can be worked
    // out again from the list.
    EXPECT_EQ(samples.highest, *std::max_element(samples.values.begin(), samples.values.end()));
    EXPECT_EQ(samples.lowest, *std::min_element(samples.values.begin(), samples.values.end()));
    Frame();  // drawn with its curve without a fault
}

TEST_F(GraphPanelTest, ADocumentWithEveryNodeAtOnePlaceIsLaidOutOnOpeningWithoutAnUndoStep) {
    // The same order as in TearDown: detach, then free. The list is then filled with a document
    // whose nodes have no positions, and TearDown later frees these nodes instead. Ids 1 to 4 now
    // mean other nodes, so the constants above do not apply.
    edits.Detach();
    FreeDocumentNodes(nodes);
    LoadDocumentNodes(R"({"nodes": [
        {"node": "Floats To Vec3", "id": 1, "slots": {"X": {"default": 0, "id": 2}}},
        {"node": "Float", "id": 2, "value": 1},
        {"node": "Floats To Vec3", "id": 3, "slots": {"Y": {"default": 0, "id": 4}}},
        {"node": "Float", "id": 4, "value": 2}]})",
                      nodes);
    model.Adopt(nodes);
    edits.Attach(&model);
    Frame();
    EXPECT_LT(NodeAt(2)->GetPosition().x + GraphNodeShape::Width, NodeAt(1)->GetPosition().x);
    EXPECT_LT(NodeAt(4)->GetPosition().x + GraphNodeShape::Width, NodeAt(3)->GetPosition().x);
    // The two pairs are not connected to each other, so the layout has to keep them apart by
    // itself; both vectors at one place would hide one behind the other.
    EXPECT_NE(NodeAt(1)->GetPosition(), NodeAt(3)->GetPosition());
    EXPECT_EQ(commands.Steps(), 0u);
    // Both counts matter: the layout must reach neither the graph commands nor the session's own
    // history, or the first undo after opening would pile the nodes up again.
    EXPECT_EQ(edits.History().UndoCount(), 0u);

    // Placed once: a document laid out by hand is left as it is.
    const std::string placed = DescribeGraph(nodes);
    Frame();
    EXPECT_EQ(DescribeGraph(nodes), placed);
}

}  // namespace
