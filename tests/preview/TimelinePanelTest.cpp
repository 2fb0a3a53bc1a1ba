// The timeline's logic without a window: Dear ImGui runs on its own context
// with a built font atlas, the pointer and the modifiers are written into its
// input state, and frames are begun and ended directly. Clips live in a loaded
// document with an edit session, as in the preview.
#include "preview/TimelinePanel.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/LoadDocument.h"
#include "edit/EditSession.h"
#include "preview/EditorSelection.h"
#include "preview/PlaybackControl.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "support/GLTestContext.h"
#include "support/ImGuiTestFrames.h"
#include "support/SilentMusic.h"

namespace {

// 16 beats at 120 BPM: two clips end to end on track 0, one on track 1.
const char Document[] = R"({"nodes": [
  {"node": "Movie", "id": 3, "slots": {"clips": [1, 2, 4]}},
  {"node": "Scene", "id": 5, "name": "City"},
  {"node": "Clip", "id": 1, "name": "Intro", "slots": {"Clip Length": {"default": 8}}},
  {"node": "Clip", "id": 2, "slots": {"scene": 5, "Start time": {"default": 8},
                                      "Clip Length": {"default": 8}}},
  {"node": "Clip", "id": 4, "slots": {"Start time": {"default": 4}, "Clip Length": {"default": 4},
                                      "Track": {"default": 1.5}}}
]})";

// The modifier keys held during one simulated frame. With neither set, the panel snaps to whole
// beats.
struct Modifiers {
    bool shift = false;
    bool alt = false;
};

constexpr int HomeKey = ImGuiTestFrames::HomeKey;
constexpr int EndKey = ImGuiTestFrames::EndKey;

// Holds a loaded document, an edit session on it and a timeline panel, and drives the panel frame
// by frame through simulated input. The same panel lives through all frames of a test, so a drag
// under way, the view and the selection carry over from one Frame to the next. Members are
// destroyed in reverse order, so the panel and the control go before the objects they were given.
class TimelinePanelTest : public GLServicesTest {
protected:
    void SetUp() override {
        GLServicesTest::SetUp();
        std::vector<DocumentNode> loaded;
        LoadDocumentNodes(Document, loaded);
        nodes.Adopt(std::move(loaded));
        // The movie is looked up by its type, so the test does not depend on where the node stands
        // in the document. The type check is what makes the static_cast valid.
        for (const DocumentNode& entry : nodes.Nodes())
            if (entry.node->GetType() == MovieType) movie = static_cast<MovieNode*>(entry.node);
        // A fatal failure here leaves SetUp at once and gtest then skips the test body, so no test
        // runs with a null movie.
        ASSERT_NE(movie, nullptr);
        edits.Attach(&nodes);
        // Built only now because it needs the movie's length, which is known once the document is
        // loaded. This is why the member is a unique_ptr.
        control = std::make_unique<PlaybackControl>(music, 120.0f, movie->GetLength(),
                                                    std::vector<float>{0, 4, 8});
        // The state holds plain pointers into the fixture, which owns what they point to.
        state.control = control.get();
        state.movie = movie;
        state.edits = &edits;
        state.selection = &selection;
        // The window appears and settles on the first frames.
        Frame(ImVec2(-1, -1), false);
        // At() reads the panel's view and row positions, so its points are right only after these
        // frames. The pointer at (-1, -1) lies outside the display, so it hovers nothing.
        Frame(ImVec2(-1, -1), false);
    }
    void TearDown() override {
        // The session is attached to the model, so it lets go before the model frees its nodes.
        // The base class is torn down last, the reverse of SetUp.
        edits.Detach();
        nodes.Free();
        GLServicesTest::TearDown();
    }

    // One frame with the pointer at mouse; the seek it asked for.
    std::optional<float> Frame(ImVec2 mouse, bool down, Modifiers modifiers = {},
                               int button = ImGuiMouseButton_Left) {
        // Filled from inside the frame, where the panel is built, and left empty when the panel
        // asks for no seek.
        std::optional<float> seek;
        frames.Frame({mouse, down, button, modifiers.shift, modifiers.alt},
                     [this, &seek] { seek = panel.Build(state); });
        return seek;
    }

    // Presses at the first point, moves through the others and lets go at the last.
    void Drag(const std::vector<ImVec2>& path, Modifiers modifiers = {},
              int button = ImGuiMouseButton_Left) {
        // One frame per point with the button down, then a release frame at the last point, so
        // path must not be empty. Seeks asked for on the way are dropped.
        for (const ImVec2& point : path) Frame(point, true, modifiers, button);
        Frame(path.back(), false, modifiers, button);
    }

    // The pixel at a beat, halfway down a row, in the view as it is at the time of the call. After
    // a zoom or pan, points worked out earlier stand for other beats.
    ImVec2 At(float beat, int row) const {
        return ImVec2(panel.View().XOf(beat), panel.RowTopY(row) + 0.5f * panel.RowHeight());
    }
    // The id is not checked: it must be that of a clip in the document, which means 1, 2 or 4.
    ClipNode& Clip(int id) const { return static_cast<ClipNode&>(*edits.Find(id)); }
    // A copy of the values, so it can be kept and compared after later edits.
    ClipPlacement PlacementOf(int id) const {
        const ClipNode& clip = Clip(id);
        return {clip.startTime.Value(), clip.clipLength.Value(), clip.track.Value()};
    }

    ImGuiTestFrames frames{800.0f, 400.0f};
    DocumentModel nodes;
    MovieNode* movie = nullptr;
    EditSession edits;
    EditorSelection selection;
    SilentMusic music;
    std::unique_ptr<PlaybackControl> control;
    TimelineState state;
    TimelinePanel panel;
};

TEST_F(TimelinePanelTest, ADragSnapsToWholeBeatsQuarterBeatsOrNotAtAll) {
    struct Case {
        const char* name;
        Modifiers modifiers;
        float start;  // of the clip from beat 8, dragged by 2.3 beats
    };
    const Case cases[] = {
        {"no modifier: whole beats", {false, false}, 10.0f},
        {"Shift: quarter beats", {true, false}, 10.25f},
        {"Alt: free", {false, true}, 10.3f},
        {"Alt wins over Shift", {true, true}, 10.3f},
    };
    for (const Case& c : cases) {
        // The clip is gripped at beat 12, the middle of its span from 8 to 16, so the body is
        // moved and no edge trimmed. 8 + 2.3 = 10.3, which rounds to 10 in whole beats and to
        // 10.25 in quarter beats.
        Drag({At(12.0f, 0), At(13.0f, 0), At(14.3f, 0)}, c.modifiers);
        // ImGui places the pointer on whole pixels: a free drag is as exact as one.
        EXPECT_NEAR(Clip(2).startTime.Value(), c.start, 1.0f / panel.View().PixelsPerBeat())
            << c.name;
        EXPECT_FLOAT_EQ(Clip(2).clipLength.Value(), 8.0f) << c.name;
        // The drag passes through several frames but counts as one step. Undoing it also puts the
        // clip back at beat 8 for the next case.
        EXPECT_EQ(edits.History().UndoCount(), 1u) << c.name;
        ASSERT_TRUE(edits.Undo());
        EXPECT_FLOAT_EQ(Clip(2).startTime.Value(), 8.0f) << c.name;
    }
}

TEST_F(TimelinePanelTest, ADragToAnotherTrackAndBackIsOneUndoStep) {
    const ClipPlacement before = PlacementOf(4);
    // Only the way from the press to the release counts: from beat 6 to beat 8 is +2, so the start
    // goes from 4 to 6, whatever rows and beats were crossed between.
    Drag({At(6.0f, 1), At(6.0f, 3), At(7.0f, 5), At(2.0f, 7), At(8.0f, 1)});
    EXPECT_EQ(selection.nodeId, 4);
    EXPECT_FLOAT_EQ(Clip(4).startTime.Value(), 6.0f);
    // Back on its row, the clip keeps its own "Track" value.
    EXPECT_FLOAT_EQ(Clip(4).track.Value(), 1.5f);
    EXPECT_EQ(edits.History().UndoCount(), 1u);
    EXPECT_EQ(edits.History().RedoCount(), 0u);
    ASSERT_TRUE(edits.Undo());
    EXPECT_EQ(PlacementOf(4), before);
    // Undoing the only edit brings back the document as loaded, so nothing is left to save.
    EXPECT_FALSE(edits.Unsaved());
    ASSERT_TRUE(edits.Redo());
    EXPECT_FLOAT_EQ(Clip(4).startTime.Value(), 6.0f);

    // Ending on another track moves the clip there, in the movie's tracks too.
    Drag({At(7.0f, 1), At(7.0f, 4)});
    // A change of row gives the whole number of the new track: the 0.5 of the old value 1.5 is not
    // carried along.
    EXPECT_FLOAT_EQ(Clip(4).track.Value(), 4.0f);
    EXPECT_EQ(movie->tracks[4], std::vector<ClipNode*>{&Clip(4)});
    // The redone drag and this one.
    EXPECT_EQ(edits.History().UndoCount(), 2u);
}

TEST_F(TimelinePanelTest, ADragThatEndsWhereItBeganLeavesNothingToUndo) {
    // The clip is pulled 3 beats and 5 rows away first, so there is a real change to take back.
    // The net 0.2 beats snap to 0 and the row is the old one, so even the fractional track 1.5
    // returns.
    Drag({At(6.0f, 1), At(9.0f, 6), At(6.2f, 1)});
    EXPECT_EQ(PlacementOf(4), (ClipPlacement{4.0f, 4.0f, 1.5f}));
    EXPECT_EQ(edits.History().UndoCount(), 0u);
    EXPECT_EQ(edits.History().RedoCount(), 0u);
    EXPECT_FALSE(edits.Unsaved());
}

TEST_F(TimelinePanelTest, ATrimNeverLeavesLessThanOneGridStep) {
    struct Case {
        const char* name;
        float grabBeat;  // on the clip from 0 to 8
        float dropBeat;
        Modifiers modifiers;
        ClipPlacement expected;
    };
    // The grabs lie 0.05 beats inside an edge, and the edge moves by the pointer's distance. For
    // the first case, 5.4 - 7.95 = -2.55, so the end goes from 8 to 5.45 and snaps to 5. For the
    // quarter-beat start, 2.3 - 0.05 = 2.25, and the end staying at 8 leaves 5.75. Past the other
    // edge, one grid step remains: 1 beat, or 0.25 with Shift.
    const Case cases[] = {
        {"end edge to a whole beat", 7.95f, 5.4f, {}, {0.0f, 5.0f, 0.0f}},
        {"end edge past the start", 7.95f, -3.0f, {}, {0.0f, 1.0f, 0.0f}},
        {"end edge past the start, Shift", 7.95f, -3.0f, {true, false}, {0.0f, 0.25f, 0.0f}},
        {"start edge to a quarter beat", 0.05f, 2.3f, {true, false}, {2.25f, 5.75f, 0.0f}},
        {"start edge past the end", 0.05f, 30.0f, {}, {7.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        Drag({At(c.grabBeat, 0), At(c.dropBeat, 0)}, c.modifiers);
        EXPECT_EQ(PlacementOf(1), c.expected) << c.name;
        ASSERT_TRUE(edits.Undo()) << c.name;
    }
}

TEST_F(TimelinePanelTest, AClickSelectsAClipAndEmptySpaceSeeks) {
    // Beat 10 on row 0 is inside clip 2, so the press takes the clip and must not seek as well.
    EXPECT_FALSE(Frame(At(10.0f, 0), true).has_value());
    Frame(At(10.0f, 0), false);
    EXPECT_EQ(selection.nodeId, 2);
    EXPECT_EQ(edits.History().UndoCount(), 0u) << "a click is no edit";

    // Row 5 holds no clip. The seek comes on the frame of the press, so that frame's result is
    // kept and the release only ends the click.
    std::optional<float> seek = Frame(At(3.0f, 5), true);
    Frame(At(3.0f, 5), false);
    ASSERT_TRUE(seek.has_value());
    EXPECT_NEAR(*seek, 3.0f, 0.05f);
    // A click on empty space leaves the selection alone.
    EXPECT_EQ(selection.nodeId, 2);
}

TEST_F(TimelinePanelTest, TheWheelZoomsAboutThePointerAndHomeOrEndFramesTheMovie) {
    // Both are read before the wheel turns, because the zoom changes what XOf and PixelsPerBeat
    // return.
    const float x = panel.View().XOf(10.0f);
    const float pixelsPerBeat = panel.View().PixelsPerBeat();
    frames.TurnWheel(2.0f);
    Frame(ImVec2(x, At(10.0f, 6).y), false);
    EXPECT_GT(panel.View().PixelsPerBeat(), pixelsPerBeat * 1.3f);
    EXPECT_NEAR(panel.View().XOf(10.0f), x, 0.01f);

    // The middle button pans: the beat under the pointer follows it.
    Drag({At(10.0f, 6), ImVec2(x - 50.0f, At(10.0f, 6).y)}, {}, ImGuiMouseButton_Middle);
    EXPECT_NEAR(panel.View().XOf(10.0f), x - 50.0f, 0.5f);
    EXPECT_EQ(edits.History().UndoCount(), 0u);

    for (int key : {HomeKey, EndKey}) {
        frames.TurnWheel(3.0f);
        Frame(ImVec2(x, At(10.0f, 6).y), false);
        // Makes sure the view is off the movie's end first: otherwise the checks below would pass
        // even if the key did nothing.
        ASSERT_NE(panel.View().LastBeat(), 16.0f);
        frames.PressKey(key);
        // The pointer is off the display here, so the keys work without hovering the timeline.
        // Both frame the whole movie, from 0 to 16.
        Frame(ImVec2(-1, -1), false);
        EXPECT_FLOAT_EQ(panel.View().FirstBeat(), 0.0f);
        EXPECT_FLOAT_EQ(panel.View().LastBeat(), 16.0f);
    }
}

TEST_F(TimelinePanelTest, ClipsAreLabelledByTheirNameTheirScenesOrTheirPlace) {
    EXPECT_EQ(ClipLabel(Clip(1), 1), "Intro");
    EXPECT_EQ(ClipLabel(Clip(2), 2), "City");
    // Clip 4 has neither a name nor a scene, so the label uses the number passed in, 3, and not
    // the node's id.
    EXPECT_EQ(ClipLabel(Clip(4), 3), "Clip 3");
}

// DragClip works on plain values, so these cases need no fixture, frames or document.
TEST(ClipDrag, TrimsKeepTheShortestLengthAndMovesStayOnTheTimeline) {
    // Ends at beat 5. Its track 6.7 shows whether a drag that changes no row leaves the fraction
    // as it is.
    const ClipPlacement clip{2.0f, 3.0f, 6.7f};
    struct Case {
        const char* name;
        ClipPlacement from;
        ClipGrip grip;
        // How far the pointer has moved since the press, not where it is. Rows count downwards, so
        // a negative number moves the clip up.
        float beats;
        int rows;
        SnapMode mode;
        ClipPlacement expected;
    };
    // The shortest length is the grid step, or the clip's own length if that is smaller: 0.5 stays
    // 0.5 in whole beats, and -1 comes out as 0. A free drag still leaves 0.0625. When the start
    // is trimmed the end stays at 5, so the start stops at 5 - 1 = 4 one way and at 0, with length
    // 5, the other. Tracks stop at 0 and 7: 6.7 moved down 3 rows gives 7.
    const Case cases[] = {
        {"move snapped", clip, ClipGrip::Body, 1.4f, 0, SnapMode::WholeBeats, {3.0f, 3.0f, 6.7f}},
        {"move before beat 0", clip, ClipGrip::Body, -9.0f, 0, SnapMode::Free, {0.0f, 3.0f, 6.7f}},
        {"move below the last track",
         clip,
         ClipGrip::Body,
         0.0f,
         3,
         SnapMode::Free,
         {2.0f, 3.0f, 7.0f}},
        {"move above the first track",
         clip,
         ClipGrip::Body,
         0.0f,
         -9,
         SnapMode::Free,
         {2.0f, 3.0f, 0.0f}},
        {"end to the start",
         clip,
         ClipGrip::EndEdge,
         -3.0f,
         0,
         SnapMode::QuarterBeats,
         {2.0f, 0.25f, 6.7f}},
        {"end freely past the start",
         clip,
         ClipGrip::EndEdge,
         -8.0f,
         0,
         SnapMode::Free,
         {2.0f, 0.0625f, 6.7f}},
        {"start past the end",
         clip,
         ClipGrip::StartEdge,
         5.0f,
         0,
         SnapMode::WholeBeats,
         {4.0f, 1.0f, 6.7f}},
        {"start before beat 0",
         clip,
         ClipGrip::StartEdge,
         -5.0f,
         0,
         SnapMode::WholeBeats,
         {0.0f, 5.0f, 6.7f}},
        {"a short clip keeps its length",
         {2.0f, 0.5f, 0.0f},
         ClipGrip::EndEdge,
         -1.0f,
         0,
         SnapMode::WholeBeats,
         {2.0f, 0.5f, 0.0f}},
        {"a clip near beat 0 cannot lose its start",
         {0.0f, 0.5f, 0.0f},
         ClipGrip::StartEdge,
         0.4f,
         0,
         SnapMode::WholeBeats,
         {0.0f, 0.5f, 0.0f}},
        {"a negative length never comes out negative",
         {2.0f, -1.0f, 0.0f},
         ClipGrip::EndEdge,
         -2.0f,
         0,
         SnapMode::WholeBeats,
         {2.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        const ClipPlacement to = DragClip(c.from, c.grip, c.beats, c.rows, c.mode);
        EXPECT_FLOAT_EQ(to.start, c.expected.start) << c.name;
        EXPECT_FLOAT_EQ(to.length, c.expected.length) << c.name;
        EXPECT_FLOAT_EQ(to.track, c.expected.track) << c.name;
        EXPECT_GE(to.length, 0.0f) << c.name;
    }
}

}  // namespace
