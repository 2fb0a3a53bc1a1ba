// The editor's panels driven through Dear ImGui's input state and frame calls,
// without a window: the outline's filter and reveal, the inspector's fields
// and colour picker as undoable edits, and the curve editor's samples, key
// drags on the beat grid and its K and Delete keys.
#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation/FloatSplineNode.h"
#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "edit/EditSession.h"
#include "platform/ImGuiLayer.h"
#include "preview/CurveEditor.h"
#include "preview/InspectorPanel.h"
#include "preview/OutlinePanel.h"
#include "preview/PreviewOverlay.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "scene/SceneNode.h"
#include "support/EditingOverlayState.h"
#include "support/GLTestContext.h"
#include "support/HeadlessImGui.h"

namespace {

// A movie with one named clip, its scene and camera, a spline that drives the
// camera's field of view, and a value node nothing reaches.
const char* const PanelDocument = R"({"nodes": [
    {"node": "Movie", "id": 1, "slots": {"clips": [2]}},
    {"node": "Clip", "id": 2, "name": "Intro",
     "slots": {"scene": 3, "Start time": {"default": 0}, "Clip Length": {"default": 16}}},
    {"node": "Scene", "id": 3,
     "slots": {"Camera": 4, "Skylight color": {"default": {"x": 0.2, "y": 0.3, "z": 0.4}}}},
    {"node": "Camera", "id": 4, "slots": {"Field of view": {"default": 0.9, "id": 5}}},
    {"node": "Float Spline", "id": 5, "name": "swing",
     "base": [{"time": 0, "value": 1, "autotangent": true, "breakpoint": false, "linear": false},
              {"time": 4, "value": 3, "autotangent": false, "breakpoint": true, "linear": false},
              {"time": 8, "value": 0, "autotangent": true, "breakpoint": false, "linear": true},
              {"time": 12, "value": 2, "autotangent": true, "breakpoint": false, "linear": false}]},
    {"node": "Float", "id": 6, "name": "lonely", "value": 2}
]})";

// These ids repeat the "id" values in PanelDocument and have to change with them: the tests look
// nodes up by id and cast the result straight to a concrete class, so a wrong number would give a
// pointer of the wrong type.
constexpr int MovieId = 1, ClipId = 2, SceneId = 3, CameraId = 4, SplineId = 5, FloatId = 6;

// A Dear ImGui context of its own, fed input by hand, one frame per call.
class ImGuiDriver {
public:
    void Frame(const std::function<void()>& build) { imgui.Frame(build); }
    void Frames(int count, const std::function<void()>& build) {
        for (int i = 0; i < count; ++i) Frame(build);
    }
    void MoveTo(ImVec2 at) { imgui.MoveMouse(at.x, at.y); }
    void Button(bool down) { imgui.SetLeftButton(down); }
    // A click at a place: move there, press, release, a frame each.
    void Click(ImVec2 at, const std::function<void()>& build) { imgui.Click(at.x, at.y, build); }
    // Presses and drags to each place in turn, a frame at each, then releases.
    void Drag(ImVec2 from, const std::vector<ImVec2>& through, const std::function<void()>& build) {
        // The pointer arrives with the button still up and gets a frame there, so the item below
        // is already hovered when the press comes. The frame after the release matters as much:
        // Dear ImGui takes in input at the start of a frame, so without it the panel would still
        // see a drag in progress.
        MoveTo(from);
        Frame(build);
        Button(true);
        Frame(build);
        for (const ImVec2& at : through) {
            MoveTo(at);
            Frame(build);
        }
        Button(false);
        Frame(build);
    }
    void Key(OverlayKey key, const std::function<void()>& build) {
        // Dear ImGui recognises a key press by the change from up to down between two frames. The
        // second frame, with the key up again, lets a later press of the same key count as a new
        // one.
        ImGui::GetIO().KeysDown[ImGuiLayer::KeyIndex(key)] = true;
        Frame(build);
        ImGui::GetIO().KeysDown[ImGuiLayer::KeyIndex(key)] = false;
        Frame(build);
    }
    void Type(const std::string& text, const std::function<void()>& build) {
        // The whole text is queued for a single frame and goes to whichever text field is active,
        // so click the field first. The cast keeps a negative char from turning into a huge
        // character code.
        for (char c : text) ImGui::GetIO().AddInputCharacter(static_cast<unsigned char>(c));
        Frame(build);
    }
    void Modifiers(bool shift, bool alt) {
        // Both flags hold until the next call, through as many frames as the test runs, so a test
        // that sets them has to clear them itself.
        ImGui::GetIO().KeyShift = shift;
        ImGui::GetIO().KeyAlt = alt;
    }

private:
    HeadlessImGui imgui;
};

// Gives each test the six nodes of PanelDocument, loaded into a model with an edit session
// attached and the directory filled from it. The panels are built through Context(), and their
// edits are checked in three places: the live nodes, the session's undo history, and the saved
// text compared with original.
class EditorPanelsTest : public GLServicesTest {
protected:
    void SetUp() override {
        GLServicesTest::SetUp();
        std::vector<DocumentNode> loaded;
        LoadDocumentNodes(PanelDocument, loaded);
        nodes.Adopt(std::move(loaded));
        ASSERT_EQ(nodes.Size(), 6u);
        edits.Attach(&nodes);
        directory.Refresh(&nodes);
        // The baseline is a save of the loaded nodes, not PanelDocument itself, so later
        // comparisons set one save against another and differences in layout between the literal
        // and the writer do not matter.
        original = SaveDocument(nodes.Nodes());
    }
    void TearDown() override {
        // The reverse of SetUp: the session lets go of the model before its nodes are freed, and
        // the base fixture's services go last.
        edits.Detach();
        nodes.Free();
        GLServicesTest::TearDown();
    }

    // Made anew for every frame by the build functions below, so a test can change paused or the
    // selection between two frames and the next frame sees it.
    PanelContext Context() {
        return PanelContext{edits, selection, directory, panelEdits, Movie(), paused};
    }
    MovieNode* Movie() { return static_cast<MovieNode*>(edits.Find(MovieId)); }
    FloatSplineNode& Spline() { return *static_cast<FloatSplineNode*>(edits.Find(SplineId)); }
    SplineFloatComponent& Base() { return Spline().components[SplineBase]; }
    // The function returned builds the fixture's own panel, so what the panel remembers carries
    // over from one frame to the next, even when a test asks for a new function each time.
    std::function<void()> Outline() {
        return [this] { outline.Build(Context(), ImVec2(0, 0), ImVec2(400, 600)); };
    }
    std::function<void()> Inspector() {
        return [this] { inspector.Build(Context(), ImVec2(0, 0), ImVec2(500, 700)); };
    }
    std::function<void()> Curves() {
        return [this] { curves.Build(Context(), SplineId, ImVec2(0, 0), ImVec2(1000, 400)); };
    }
    // The comparison is exact, which suits the whole beats asked about here: a key dragged even
    // slightly away from 4 counts as gone from 4.
    bool BaseHasKeyAt(float time) {
        for (const SplineKey& key : Base().keys)
            if (key.time == time) return true;
        return false;
    }

    DocumentModel nodes;
    EditSession edits;
    EditorSelection selection;
    NodeDirectory directory;
    PanelEdits panelEdits;
    bool paused = true;
    std::string original;
    OutlinePanel outline;
    InspectorPanel inspector;
    CurveEditor curves;
};

TEST_F(EditorPanelsTest, OutlineFilterMatchesNamesAndClassesIgnoringCase) {
    struct Case {
        const char* typed;
        std::vector<int> rows;
    };
    // Node 6 can turn up here although nothing reaches it from the movie, so a filtered list
    // covers more than the tree does. The camera has no name and is found by its class alone,
    // while "swing" matches a name and no class.
    const Case cases[] = {
        {"swing", {SplineId}},           // a name
        {"FLOAT", {SplineId, FloatId}},  // a class, whatever the case
        {"intro", {ClipId}},
        {"cam", {CameraId}},
        {"no such node", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.typed);
        // A new context and panel for each case start with an empty, unfocused filter box;
        // otherwise the typed text would be added to that of the case before.
        ImGuiDriver imgui;
        OutlinePanel panel;
        auto build = [&] { panel.Build(Context(), ImVec2(0, 0), ImVec2(400, 600)); };
        imgui.Frames(2, build);
        imgui.Click(panel.FilterBoxCentre(), build);
        imgui.Type(test.typed, build);
        // One more frame lets the list be built with the whole filter text already in place.
        imgui.Frame(build);
        EXPECT_EQ(panel.Rows(), test.rows);
    }
}

TEST_F(EditorPanelsTest, OutlineTreeRunsFromTheMovieAndRevealsANodeSelectedElsewhere) {
    ImGuiDriver imgui;
    imgui.Frames(2, Outline());
    EXPECT_EQ(outline.Rows(), std::vector<int>{MovieId}) << "closed until asked";
    // As a click on a clip of the timeline does, or a link in the inspector.
    selection.SelectNode(SplineId);
    imgui.Frames(2, Outline());
    // Each row is a source of the one above it: the movie's clip, its scene, the scene's camera,
    // and the spline in the camera's field of view. Selecting the spline has to open all of its
    // ancestors. Node 6 stays out because no slot leads to it.
    EXPECT_EQ(outline.Rows(), (std::vector<int>{MovieId, ClipId, SceneId, CameraId, SplineId}));
    EXPECT_EQ(edits.History().UndoCount(), 0u);
    EXPECT_EQ(SaveDocument(nodes.Nodes()), original) << "browsing edits nothing";
}

TEST_F(EditorPanelsTest, DragOfAFieldIsOneUndoStepAndLeavesValuesOutsideTheRangeFree) {
    struct Case {
        const char* slot;
        float before;
        float after;  // 50 pixels to the right
    };
    // The clip's slots range over (0, 1): 1/200 of it per pixel, and a value
    // already beyond the range is not pulled back into it.
    const Case cases[] = {{"Start time", 0.0f, 0.25f}, {"Clip Length", 16.0f, 16.25f}};
    auto* clip = static_cast<ClipNode*>(edits.Find(ClipId));
    selection.SelectNode(ClipId);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.slot);
        ImGuiDriver imgui;
        imgui.Frames(2, Inspector());
        const InspectorPanel::Place* field = inspector.FieldPlace(test.slot);
        ASSERT_NE(field, nullptr);
        const ImVec2 from = field->Centre();
        std::vector<ImVec2> through;
        // Five moves of 10 pixels make 50 in all. At 1/200 per pixel that adds 0.25, taking 0 to
        // 0.25 and 16 to 16.25.
        for (int step = 1; step <= 5; ++step) through.emplace_back(from.x + 10.0f * step, from.y);
        const size_t stepsBefore = edits.History().UndoCount();
        imgui.Drag(from, through, Inspector());
        // Any name other than "Start time" is checked against clipLength, so a case for a third
        // slot needs a branch of its own here.
        ValueSlot<FloatType>& slot =
            std::string(test.slot) == "Start time" ? clip->startTime : clip->clipLength;
        EXPECT_FLOAT_EQ(slot.Default(), test.after);
        EXPECT_EQ(edits.History().UndoCount(), stepsBefore + 1) << "five moves, one step";
        EXPECT_TRUE(edits.Unsaved());
        ASSERT_TRUE(edits.Undo());
        EXPECT_FLOAT_EQ(slot.Default(), test.before);
    }
    EXPECT_EQ(SaveDocument(nodes.Nodes()), original);
}

TEST_F(EditorPanelsTest, ColourPickerEditsAVec3DefaultAsOneUndoStep) {
    auto* scene = static_cast<SceneNode*>(edits.Find(SceneId));
    selection.SelectNode(SceneId);
    ImGuiDriver imgui;
    imgui.Frames(2, Inspector());
    const InspectorPanel::Place* button = inspector.ColourButtonPlace("Skylight color");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(inspector.ColourButtonPlace("Ambient factor"), nullptr) << "floats have none";
    imgui.Click(button->Centre(), Inspector());
    // The click leaves the picker opening; a further frame draws it, and its place on screen is
    // asked for after that.
    imgui.Frame(Inspector());
    const InspectorPanel::Place* picker = inspector.PickerPlace();
    ASSERT_NE(picker, nullptr) << "the button opens the picker";
    // The top-left corner of the saturation-value square is white.
    const ImVec2 corner(picker->min.x + 2.0f, picker->min.y + 2.0f);
    // The pointer moves one pixel aside and comes back, so the drag has real movement but ends on
    // the corner. White there means no saturation at full value, so all three components come out
    // near 1; the bound of 0.95 leaves room for being two pixels inside the edge.
    imgui.Drag(corner, {ImVec2(corner.x + 1.0f, corner.y), corner}, Inspector());
    const Vec3 picked = scene->skylightColor.Default();
    EXPECT_GT(picked.x, 0.95f);
    EXPECT_GT(picked.y, 0.95f);
    EXPECT_GT(picked.z, 0.95f);
    // Opening the picker counts for nothing, and the several frames of the drag count together as
    // one step.
    EXPECT_EQ(edits.History().UndoCount(), 1u);
    EXPECT_NE(SaveDocument(nodes.Nodes()).find("\"Skylight color\""), std::string::npos);
    ASSERT_TRUE(edits.Undo());
    EXPECT_EQ(SaveDocument(nodes.Nodes()), original);
}

TEST_F(EditorPanelsTest, InspectorLinksSelectSourcesAndPointTheCurveEditorAtTheDrivingSpline) {
    selection.SelectNode(CameraId);
    ImGuiDriver imgui;
    imgui.Frames(2, Inspector());
    EXPECT_EQ(inspector.CurveSplineId(), SplineId) << "the spline behind \"Field of view\"";
    ASSERT_NE(inspector.FieldPlace("Field of view"), nullptr) << "a driven slot shows its value";
    // The value node has no spline behind it, so the id found for the camera must be dropped and
    // not linger from the earlier selection.
    selection.SelectNode(FloatId);
    imgui.Frames(2, Inspector());
    EXPECT_EQ(inspector.CurveSplineId(), NodeDirectory::NoId);
    EXPECT_NE(inspector.FieldPlace("Value"), nullptr) << "a value node's own value";
}

TEST_F(EditorPanelsTest, EditingADrivenSlotWhilePausedKeysTheSplineAtItsPlayhead) {
    // Beat 6 lies between the keys at 4 and 8, so the edit has to add a key there; a playhead
    // standing on a key could not show that.
    Spline().localTimeNode.SetValue(6.0f);
    selection.SelectNode(CameraId);
    ImGuiDriver imgui;
    imgui.Frames(2, Inspector());
    const ImVec2 from = inspector.FieldPlace("Field of view")->Centre();
    imgui.Drag(from, {ImVec2(from.x + 20.0f, from.y), ImVec2(from.x + 40.0f, from.y)}, Inspector());
    ASSERT_TRUE(BaseHasKeyAt(6.0f));
    EXPECT_EQ(edits.History().UndoCount(), 1u);
    // With keys in the base component alone, the spline's result and the base curve should agree
    // at the new key.
    EXPECT_NEAR(Spline().Calculate(6.0f), Base().Interpolate(6.0f), 1e-6f);
    ASSERT_TRUE(edits.Undo());
    EXPECT_EQ(SaveDocument(nodes.Nodes()), original);

    // While playing the field is only shown.
    paused = false;
    // The selection is unchanged, so the same starting point still lies on the field. It is paused
    // = false that makes this drag leave no key.
    imgui.Drag(from, {ImVec2(from.x + 40.0f, from.y)}, Inspector());
    EXPECT_FALSE(BaseHasKeyAt(6.0f));
    EXPECT_EQ(SaveDocument(nodes.Nodes()), original);
}

TEST_F(EditorPanelsTest, CurveSamplesAreTheSplinesOwnValues) {
    ImGuiDriver imgui;
    // The range runs past the first key at 0 and the last at 12, so the samples also cover the
    // stretches outside the keys.
    curves.ShowBeats(-2.0f, 14.0f);
    imgui.Frames(2, Curves());
    const std::vector<CurveEditor::Sample>& samples = curves.Samples(SplineBase);
    // Without a minimum count, the loop below could pass on an empty or very short list.
    ASSERT_GT(samples.size(), 100u);
    EXPECT_FLOAT_EQ(samples.front().beat, -2.0f);
    EXPECT_FLOAT_EQ(samples.back().beat, 14.0f);
    // Exact equality is intended: a curve drawn from a close approximation of the spline would
    // pass a tolerance but fails here.
    for (const CurveEditor::Sample& sample : samples)
        ASSERT_EQ(sample.value, Spline().Calculate(sample.beat)) << "at beat " << sample.beat;
    EXPECT_TRUE(curves.Samples(SplineNoise).empty()) << "a component without keys is not drawn";
}

TEST_F(EditorPanelsTest, KeyDragSnapsToTheBeatGridByModifier) {
    struct Case {
        const char* what;
        bool shift, alt;
        float beats;  // how far right the pointer moves
        float time;   // where the key at 4 lands
    };
    const Case cases[] = {
        {"whole beats", false, false, 1.3f, 5.0f},
        {"quarter beats with Shift", true, false, 1.3f, 5.25f},
        {"free with Alt", false, true, 1.3f, 5.3f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        ImGuiDriver imgui;
        CurveEditor editor;
        auto build = [&] { editor.Build(Context(), SplineId, ImVec2(0, 0), ImVec2(1000, 400)); };
        editor.ShowBeats(0.0f, 16.0f);
        imgui.Frames(2, build);
        const std::optional<ImVec2> at4 = editor.KeyPlace(SplineBase, 4.0f);
        const std::optional<ImVec2> at8 = editor.KeyPlace(SplineBase, 8.0f);
        ASSERT_TRUE(at4 && at8);
        // The scale is measured from two keys four beats apart, so the test needs no knowledge of
        // the editor's margins or of how it maps beats to pixels.
        const float pixelsPerBeat = (at8->x - at4->x) / 4.0f;
        imgui.Modifiers(test.shift, test.alt);
        const ImVec2 to(at4->x + test.beats * pixelsPerBeat, at4->y - 10.0f);
        // The key goes from 4 to 5.3 by way of 4.5, and the release place decides: 5.3 rounds to 5
        // on whole beats, to 5.25 on quarters, and stays 5.3 when free. The modifiers are held
        // through the release. Since the key never passes the one at 8, it keeps index 1 in the
        // checks below.
        imgui.Drag(*at4, {ImVec2(at4->x + 0.5f * pixelsPerBeat, at4->y), to}, build);
        imgui.Modifiers(false, false);
        // Still four keys: the drag moves the key and does not leave a second one behind.
        ASSERT_EQ(Base().KeyCount(), 4);
        EXPECT_FALSE(BaseHasKeyAt(4.0f));
        EXPECT_NEAR(Base().keys[1].time, test.time, 0.02f);
        EXPECT_GT(Base().keys[1].value, 3.0f) << "the value follows the pointer up";
        EXPECT_FALSE(Base().keys[1].autotangent) << "the key keeps its flags";
        EXPECT_TRUE(Base().keys[1].breakpoint);
        EXPECT_EQ(selection.keyTime, Base().keys[1].time) << "the moved key stays selected";
        EXPECT_EQ(edits.History().UndoCount(), 1u) << "one drag, one step";
        ASSERT_TRUE(edits.Undo());
        EXPECT_EQ(SaveDocument(nodes.Nodes()), original);
        edits.Attach(&nodes);  // a fresh history for the next case
    }
}

TEST_F(EditorPanelsTest, KKeysThePlayheadIntoTheSavedDocumentAndDeleteRemovesTheKey) {
    Spline().localTimeNode.SetValue(6.0f);
    // Read before the key exists, so the check after K compares the curve with its former self at
    // beat 6.
    const float valueAt6 = Base().Interpolate(6.0f);
    ImGuiDriver imgui;
    imgui.Frames(2, Curves());
    imgui.Key(OverlayKey::K, Curves());
    ASSERT_TRUE(BaseHasKeyAt(6.0f));
    EXPECT_FLOAT_EQ(Base().Interpolate(6.0f), valueAt6) << "keyed at the curve's own value";
    EXPECT_TRUE(selection.hasKey);
    EXPECT_EQ(selection.keyTime, 6.0f);
    const std::string saved = SaveDocument(nodes.Nodes());
    // This looks for the writer's exact spelling, spaces included, so a change to the format of
    // saved keys has to be made here too.
    EXPECT_NE(saved.find("{\"time\": 6,"), std::string::npos) << saved;
    EXPECT_TRUE(edits.Unsaved());

    // No click is needed first: K left the new key selected, and Delete acts on the selected key.
    imgui.Key(OverlayKey::Delete, Curves());
    EXPECT_FALSE(BaseHasKeyAt(6.0f));
    EXPECT_FALSE(selection.hasKey);
    // The text matches again through the deletion and not through an undo, which is why the
    // history holds two steps.
    EXPECT_EQ(SaveDocument(nodes.Nodes()), original);
    EXPECT_EQ(edits.History().UndoCount(), 2u) << "each key press is a step";
}

TEST_F(EditorPanelsTest, KAndDeleteDoNothingWhileATextFieldHasFocus) {
    Spline().localTimeNode.SetValue(6.0f);
    // Selects an existing key so that Delete has something to remove; with nothing selected the
    // test would pass whatever the focus.
    selection.SelectKey(SplineBase, 4.0f);
    ImGuiDriver imgui;
    // The two panels stand side by side, the outline ending at x 300 and the curves starting at
    // 320, so the click on the filter box cannot land on the curve editor.
    auto build = [this] {
        outline.Build(Context(), ImVec2(0, 0), ImVec2(300, 300));
        curves.Build(Context(), SplineId, ImVec2(320, 0), ImVec2(900, 400));
    };
    imgui.Frames(2, build);
    imgui.Click(outline.FilterBoxCentre(), build);
    imgui.Key(OverlayKey::K, build);
    imgui.Key(OverlayKey::Delete, build);
    EXPECT_FALSE(BaseHasKeyAt(6.0f));
    EXPECT_TRUE(BaseHasKeyAt(4.0f));
    EXPECT_EQ(SaveDocument(nodes.Nodes()), original);
}

TEST_F(EditorPanelsTest, F2ShowsThePanelsOverTheOverlayUnlessTextIsBeingTyped) {
    EditingOverlayState overlayState(edits, selection, Movie());
    const OverlayState& state = overlayState.state;
    PreviewOverlay overlay;
    ImGuiDriver imgui;
    auto build = [&] { overlay.Build(state); };
    imgui.Frames(2, build);
    EXPECT_FALSE(overlay.EditorPanelsShown()) << "hidden until asked";
    imgui.Key(OverlayKey::F2, build);
    ASSERT_TRUE(overlay.EditorPanelsShown());
    // This is the overlay's own outline, separate from the fixture's, and so it starts closed with
    // the movie alone.
    EXPECT_EQ(overlay.Outline().Rows(), std::vector<int>{MovieId});

    // The panels' edits are reported, so the preview draws them and follows moved clips.
    selection.SelectNode(SplineId);
    Spline().localTimeNode.SetValue(6.0f);
    // Selecting a node and moving the playhead are not edits, so this frame must report nothing.
    // It also lets the panels take up the spline before K is pressed.
    imgui.Frame(build);
    EXPECT_FALSE(overlay.TakeEdited());
    imgui.Key(OverlayKey::K, build);
    EXPECT_TRUE(BaseHasKeyAt(6.0f));
    EXPECT_TRUE(overlay.TakeEdited());
    EXPECT_FALSE(overlay.TakeEdited()) << "once";

    // Typed into the filter box, F2 is text, not a command.
    imgui.Click(overlay.Outline().FilterBoxCentre(), build);
    imgui.Key(OverlayKey::F2, build);
    EXPECT_TRUE(overlay.EditorPanelsShown());
}

}  // namespace
