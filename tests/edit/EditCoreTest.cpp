// The editing core on live documents: every kind of edit comes back to the
// same saved bytes when undone and to the edited ones when redone, refused
// edits say why and change nothing, long random histories unwind exactly, and
// clip timing edits reach the movie's tracks.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <typeinfo>
#include <string>
#include <vector>

#include "EditTestDocument.h"
#include "animation/FloatSplineNode.h"
#include "document/SaveDocument.h"
#include "edit/EditHistory.h"
#include "edit/SplineKeyEdits.h"
#include "edit/ValueEdits.h"
#include "graph/Node.h"
#include "graph/ValueSlot.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "support/LogCapture.h"

namespace {

// One node of every class an edit writes to.
const char* const EditableDocument = R"({"nodes": [
    {"node": "Float", "id": 1, "value": 2},
    {"node": "Vec3", "id": 2, "value": {"x": 1, "y": 2, "z": 3}},
    {"node": "Vec4", "id": 3, "value": {"x": 1, "y": 2, "z": 3, "w": 4}},
    {"node": "Float Spline", "id": 4,
     "base": [{"time": 0, "value": 1, "autotangent": true, "breakpoint": false, "linear": false},
              {"time": 4, "value": 3, "autotangent": false, "breakpoint": true, "linear": false},
              {"time": 8, "value": 0, "autotangent": true, "breakpoint": false, "linear": true}]},
    {"node": "Camera", "id": 5, "slots": {"Target": {"default": {"x": 0, "y": 1, "z": 0}}}},
    {"node": "Stub", "id": 6,
     "source": ":name \"tint\"\n:returns vec4\n:param vec2 offset\n:param vec4 colour\n{\n\treturn colour;\n}\n"},
    {"node": "Clip", "id": 7, "slots": {"Start time": {"default": 4}, "Clip Length": {"default": 8}}}
]})";

using MakeEdit = std::function<std::unique_ptr<Edit>(DocumentModel&, int, std::string&)>;

// Binds the value now and takes the model and id later, so a table row can be built before a
// document is loaded. The lambda holds its own copy, so one row can make an edit for several
// loads.
MakeEdit Value(EditValue value) {
    return [value](DocumentModel& model, int id, std::string& error) {
        return ValueEdits::SetNodeValue(model, id, value, error);
    };
}
// Takes the slot by name at call time too, so a wrong name shows up as a null edit with its reason
// in error, not as a failure while the table is built.
MakeEdit Default(std::string slot, EditValue value) {
    return [slot, value](DocumentModel& model, int id, std::string& error) {
        return ValueEdits::SetSlotDefault(model, id, slot, value, error);
    };
}
// A component by its document name, as a request names it.
MakeEdit Key(std::string component, float time, KeySettings settings) {
    // The return type is spelled out because one path returns nullptr and the other an edit, which
    // a lambda cannot deduce to one type.
    return [component, time, settings](DocumentModel& model, int id,
                                       std::string& error) -> std::unique_ptr<Edit> {
        // The name is resolved when the edit is made, so an unknown component is refused the same
        // way as a bad node or value: null, with error set. The refused cases rely on that.
        std::optional<SplineComponentType> type = SplineKeyEdits::ComponentOf(component);
        if (!type) {
            error = SplineKeyEdits::UnknownComponent(component);
            return nullptr;
        }
        return SplineKeyEdits::SetKey(model, id, *type, time, settings, error);
    };
}
MakeEdit Unkey(std::string component, float time) {
    return [component, time](DocumentModel& model, int id,
                             std::string& error) -> std::unique_ptr<Edit> {
        // Looked up as in Key, so both spline edits refuse an unknown name with the same message.
        // The time is passed on as it is; no key is searched for here.
        std::optional<SplineComponentType> type = SplineKeyEdits::ComponentOf(component);
        if (!type) {
            error = SplineKeyEdits::UnknownComponent(component);
            return nullptr;
        }
        return SplineKeyEdits::RemoveKey(model, id, *type, time, error);
    };
}

// One row of EditKinds. The id must name a node of EditableDocument of the class that make
// expects, and savedText must match the saver's spacing and number format exactly.
struct EditCase {
    const char* what;
    int id;
    MakeEdit make;
    const char* savedText;  // a piece of the edited document's text
};

// KeySettings are given as value, autotangent, breakpoint, linear: {-1, true, false, true} at time
// 4 is saved with autotangent and linear true and breakpoint false. The noise row adds the first
// key of a component the document leaves out. The removed key's row looks for its neighbour at 8,
// which must stay.
const EditCase EditKinds[] = {
    {"float node", 1, Value(5.5f), "\"value\": 5.5"},
    {"vec3 node", 2, Value(Vec3(-1, 0.25f, 9)), "{\"x\": -1, \"y\": 0.25, \"z\": 9}"},
    {"vec4 node", 3, Value(Vec4(0, 0, 0, 1)), "{\"x\": 0, \"y\": 0, \"z\": 0, \"w\": 1}"},
    {"float slot", 7, Default("Start time", 12.0f), "\"Start time\": {\"default\": 12}"},
    {"vec2 slot", 6, Default("offset", Vec2(0.5f, -2)), "{\"x\": 0.5, \"y\": -2}"},
    {"vec3 slot", 5, Default("Target", Vec3(3, 2, 1)), "{\"x\": 3, \"y\": 2, \"z\": 1}"},
    {"vec4 slot", 6, Default("colour", Vec4(1, 0.5f, 0, 1)),
     "{\"x\": 1, \"y\": 0.5, \"z\": 0, \"w\": 1}"},
    {"string slot", 6,
     Default("Source", std::string(":name \"flat\"\n:returns vec4\n{\n\treturn vec4(1.0);\n}\n")),
     ":name \\\"flat\\\""},
    {"new key", 4, Key("base", 2, {7, true, false, false}), "{\"time\": 2, \"value\": 7,"},
    {"replaced key with its flags", 4, Key("base", 4, {-1, true, false, true}),
     "{\"time\": 4, \"value\": -1, \"autotangent\": true, \"breakpoint\": false, \"linear\": true}"},
    {"key of another component", 4, Key("noise", 1, {0.5f, false, true, false}), "\"noise\": ["},
    {"removed key", 4, Unkey("base", 4), "{\"time\": 8,"},
};

// Adds nothing to the base fixture; it only gives these tests a suite name of their own.
class EditCoreTest : public EditDocumentTest {};

TEST_F(EditCoreTest, EveryEditKindUndoesAndRedoesToTheSameBytes) {
    LogCapture log;
    for (const EditCase& c : EditKinds) {
        SCOPED_TRACE(c.what);
        // Loaded anew for each row, so no row builds on the edits of the one before.
        DocumentModel& nodes = Load(EditableDocument);
        // The bytes to return to are the saver's own output, not EditableDocument, whose layout
        // need not be what the saver writes.
        const std::string original = Saved(nodes);
        std::string error;
        std::unique_ptr<Edit> edit = c.make(nodes, c.id, error);
        ASSERT_TRUE(edit) << error;
        EditHistory history;
        history.Apply(std::move(edit));
        const std::string edited = Saved(nodes);
        EXPECT_NE(edited.find(c.savedText), std::string::npos) << edited;
        EXPECT_TRUE(history.Unsaved());

        std::string undone;
        ASSERT_TRUE(history.Undo(&undone));
        EXPECT_FALSE(undone.empty());
        EXPECT_EQ(Saved(nodes), original);
        // A new history counts its starting place as saved, so undoing the only step clears the
        // unsaved state without a call to MarkSaved.
        EXPECT_FALSE(history.Unsaved());
        ASSERT_TRUE(history.Redo());
        EXPECT_EQ(Saved(nodes), edited);
        EXPECT_TRUE(history.Unsaved());
    }
}

// What a key edit leaves must be what loading its saved text gives: the same
// curve, not only the same text.
TEST_F(EditCoreTest, EditedSplinesEvaluateAsTheirSavedTextLoads) {
    LogCapture log;
    for (const EditCase& c : EditKinds) {
        // Node 4 is the only spline, which also makes the casts to FloatSplineNode below valid.
        if (c.id != 4) continue;
        SCOPED_TRACE(c.what);
        DocumentModel& nodes = Load(EditableDocument);
        std::string error;
        EditHistory history;
        history.Apply(c.make(nodes, 4, error));
        // The edited model is still read after this second load, so nodes has to stay alive beside
        // reloaded.
        DocumentModel& reloaded = Load(Saved(nodes));
        auto& edited = static_cast<FloatSplineNode&>(NodeWithId(nodes, 4));
        auto& loadedBack = static_cast<FloatSplineNode&>(NodeWithId(reloaded, 4));
        // Samples from -1 to 9.75, so the curve is also compared before its first key at 0 and
        // after its last at 8. Steps of 0.25 are exact in a float, so beat gathers no rounding
        // error and lands on the keys themselves.
        for (float beat = -1; beat < 10; beat += 0.25f)
            EXPECT_EQ(edited.Calculate(beat), loadedBack.Calculate(beat)) << beat;
    }
}

// Like EditCase, but error is a piece of the refusal message, so the cases need not repeat its
// whole wording.
struct RefusedCase {
    const char* what;
    int id;
    MakeEdit make;
    const char* error;
};

TEST_F(EditCoreTest, RefusedEditsSayWhyAndChangeNothing) {
    // Two cases guard exact matching. The string of "base\0x" is built with length 6, so a lookup
    // that stopped at the zero would wrongly accept it as base. Time 4.001 lies next to the key at
    // 4 and must not remove it.
    const RefusedCase cases[] = {
        {"number for a vec3 node", 2, Value(1.0f), "must be an array of 3 numbers"},
        {"vec4 for a float node", 1, Value(Vec4()), "must be a number"},
        {"value of a node that holds none", 7, Value(1.0f), "is not a value node"},
        {"unknown slot", 7, Default("Start", 1.0f), "has no input slot \"Start\""},
        {"slot that is no value slot", 7, Default("scene", 1.0f), "is not a value slot"},
        {"string for a float slot", 7, Default("Track", std::string("2")), "must be a number"},
        {"vec2 for a vec3 slot", 5, Default("Target", Vec2()), "must be an array of 3 numbers"},
        {"number for a string slot", 6, Default("Source", 1.0f), "must be a string"},
        {"key on a node that is no spline", 1, Key("base", 0, {}), "is not a \"Float Spline\""},
        {"unknown component", 4, Key("bass", 0, {}), "has no component \"bass\""},
        {"component name cut by a zero", 4, Key(std::string("base\0x", 6), 0, {}),
         "has no component"},
        {"removed key that is not there", 4, Unkey("base", 4.001f), "has no key at time 4.001"},
        {"removed key of an empty component", 4, Unkey("noise", 0), "has no key at time 0"},
    };
    // All the cases share one document, and its text is compared once after the last of them, so a
    // change left by any refusal would show there.
    DocumentModel& nodes = Load(EditableDocument);
    const std::string original = Saved(nodes);
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(c.make(nodes, c.id, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    EXPECT_EQ(Saved(nodes), original);
}

TEST_F(EditCoreTest, AnEditThatChangesNothingMakesNoStep) {
    DocumentModel& nodes = Load(EditableDocument);
    std::string error;
    EditHistory history;
    history.Apply(ValueEdits::SetNodeValue(nodes, 1, 2.0f, error));
    history.Apply(ValueEdits::SetSlotDefault(nodes, 7, "Clip Length", 8.0f, error));
    // Repeats all four settings of the key at time 8 in EditableDocument, flags included, so the
    // edit's before and after are equal.
    history.Apply(SplineKeyEdits::SetKey(nodes, 4, SplineBase, 8, {0, true, false, true}, error));
    EXPECT_EQ(history.UndoCount(), 0u);
    EXPECT_FALSE(history.Unsaved());
}

// Moving a clip must re-sort the movie's tracks at once, as loading does.
TEST_F(EditCoreTest, ClipTimingEditsMoveClipsBetweenTracksAndInTime) {
    // Clip 1 plays at beat 4 and is over by 12. Clip 2 runs from 8 to 16 on track 1, which makes
    // the movie 16 beats long.
    DocumentModel& nodes = Load(R"({"nodes": [
        {"node": "Clip", "id": 1, "slots": {"Clip Length": {"default": 8}}},
        {"node": "Clip", "id": 2, "slots": {"Start time": {"default": 8}, "Clip Length": {"default": 8},
                                            "Track": {"default": 1}}},
        {"node": "Movie", "id": 3, "slots": {"clips": [1, 2]}}]})");
    // The movie and clips are looked up once and used through every edit and undo below, so edits
    // must change these nodes in place, not replace them.
    auto& movie = static_cast<MovieNode&>(NodeWithId(nodes, 3));
    auto* first = static_cast<ClipNode*>(&NodeWithId(nodes, 1));
    auto* second = static_cast<ClipNode*>(&NodeWithId(nodes, 2));
    // Reads both the movie's track lists and each clip's own timing, so a stale copy of either
    // shows. The result is ordered by track, then by place in the track.
    auto activeAt = [&movie](float beat) {
        std::vector<ClipNode*> active;
        for (const std::vector<ClipNode*>& track : movie.tracks)
            for (ClipNode* clip : track)
                if (clip->IsActiveAt(beat)) active.push_back(clip);
        return active;
    };
    ASSERT_EQ(movie.tracks[1], std::vector<ClipNode*>{second});

    EditHistory history;
    std::string error;
    // Track and Start time are different slots, so the two edits do not merge, yet they form one
    // step and come back with one undo.
    history.BeginGesture();  // one drag: the clip moves to track 0 and to beat 2
    history.ApplyInGesture(ValueEdits::SetSlotDefault(nodes, 2, "Track", 0.0f, error));
    history.ApplyInGesture(ValueEdits::SetSlotDefault(nodes, 2, "Start time", 2.0f, error));
    history.EndGesture();
    EXPECT_EQ(movie.tracks[0], (std::vector<ClipNode*>{first, second}));
    EXPECT_TRUE(movie.tracks[1].empty());
    // Clip 2 now covers 2 to 10, so both clips play at beat 4 and neither reaches 12.
    EXPECT_EQ(activeAt(4), (std::vector<ClipNode*>{first, second}));
    EXPECT_TRUE(activeAt(12).empty());

    history.Apply(ValueEdits::SetSlotDefault(nodes, 1, "Clip Length", 1.0f, error));
    EXPECT_EQ(activeAt(4), std::vector<ClipNode*>{second});
    // With clip 1 cut to one beat, the end comes from clip 2: start 2 plus length 8.
    EXPECT_FLOAT_EQ(movie.GetLength(), 10.0f);

    // The first undo restores clip 1's length of 8; the second takes back the whole drag, both
    // track and start, so the movie ends at 8 + 8 = 16 again.
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(movie.tracks[1], std::vector<ClipNode*>{second});
    EXPECT_EQ(activeAt(4), std::vector<ClipNode*>{first});
    EXPECT_EQ(activeAt(12), std::vector<ClipNode*>{second});
    EXPECT_FLOAT_EQ(movie.GetLength(), 16.0f);
}

// Random edits of the bundled production, in gestures of one to three, then as
// many undos: the saved text must be the original, and redoing them all must
// give the edited text again.
TEST_F(EditCoreTest, AThousandRandomEditsUndoToTheOriginalBytes) {
    LogCapture log;
    DocumentModel& nodes = LoadFile(CADENCE_SOURCE_DIR "/production/demo.vtr");
    // Stops early if the production loaded nearly empty, when random edits would prove little.
    ASSERT_GT(nodes.Size(), 50u);
    // Something an edit can write to, held as the id and slot name the edit functions take. The -1
    // type of a spline is never read, since the "*" branch is chosen first.
    struct Target {
        int id;
        std::string slot;  // empty for a value node; "*" for a spline
        int type;
    };
    std::vector<Target> targets;
    for (const DocumentNode& entry : nodes.Nodes()) {
        Node& node = *entry.node;
        // typeid matches the exact class, so a class derived from one of these is not taken for
        // it. The slots below are gathered for every node, so one node can give several targets.
        if (typeid(node) == typeid(FloatSplineNode)) targets.push_back({entry.id, "*", -1});
        if (typeid(node) == typeid(StaticValueNode<FloatType>))
            targets.push_back({entry.id, "", FloatType});
        if (typeid(node) == typeid(StaticValueNode<Vec3Type>))
            targets.push_back({entry.id, "", Vec3Type});
        if (typeid(node) == typeid(StaticValueNode<Vec4Type>))
            targets.push_back({entry.id, "", Vec4Type});
        for (Slot* slot : node.inputs)
            if (dynamic_cast<ValueSlot<FloatType>*>(slot) ||
                dynamic_cast<ValueSlot<Vec3Type>*>(slot))
                targets.push_back({entry.id, slot->Name(), slot->GetType()});
    }
    const std::string original = Saved(nodes);

    // The fixed seed repeats the same history on each run, though the standard distributions may
    // draw differently in another standard library.
    std::mt19937 random(27);
    // Gives -4 to 4 in halves, all exact in a float. With so few values, draws often repeat what a
    // target already holds.
    auto number = [&random] { return std::uniform_int_distribution<int>(-8, 8)(random) * 0.5f; };
    auto valueOf = [&](int type) -> EditValue {
        if (type == Vec3Type) return Vec3(number(), number(), number());
        if (type == Vec4Type) return Vec4(number(), number(), number(), number());
        return number();
    };
    EditHistory history;
    size_t edits = 0;
    // Checked only between gestures, so the count may pass 1000 slightly: from 999, a step of
    // three ends at 1002.
    while (edits < 1000) {
        history.BeginGesture();  // a step of one to three edits, a target's repeats merged
        const int inStep = std::uniform_int_distribution<int>(1, 3)(random);
        for (int i = 0; i < inStep; ++i, ++edits) {
            const Target& target =
                targets[std::uniform_int_distribution<size_t>(0, targets.size() - 1)(random)];
            std::string error;
            std::unique_ptr<Edit> edit;
            if (target.slot == "*") {
                const SplineComponentType component =
                    std::bernoulli_distribution(0.8)(random) ? SplineBase : SplineNoise;
                const auto& keys = static_cast<FloatSplineNode&>(NodeWithId(nodes, target.id))
                                       .components[component]
                                       .keys;
                // Keys are read from the live node each time, because earlier edits have added and
                // removed some. The time is copied from an existing key since RemoveKey refuses a
                // time that has none; an empty component gets a new key instead.
                if (!keys.empty() && std::bernoulli_distribution(0.3)(random)) {
                    const float time = keys[random() % keys.size()].time;
                    edit = SplineKeyEdits::RemoveKey(nodes, target.id, component, time, error);
                } else {
                    KeySettings settings{number(), std::bernoulli_distribution(0.5)(random),
                                         std::bernoulli_distribution(0.5)(random),
                                         std::bernoulli_distribution(0.5)(random)};
                    // Times fall on 0 to 8 in halves, only 17 places, so many of these edits
                    // replace a key rather than add one.
                    edit = SplineKeyEdits::SetKey(nodes, target.id, component, number() + 4,
                                                  settings, error);
                }
            } else if (target.slot.empty()) {
                edit = ValueEdits::SetNodeValue(nodes, target.id, valueOf(target.type), error);
            } else {
                edit = ValueEdits::SetSlotDefault(nodes, target.id, target.slot,
                                                  valueOf(target.type), error);
            }
            // A draw equal to the current value must still give an edit and not a refusal; leaving
            // out edits without effect is the history's work.
            ASSERT_TRUE(edit) << error;
            history.ApplyInGesture(std::move(edit));
        }
        history.EndGesture();
    }
    const std::string edited = Saved(nodes);
    ASSERT_NE(edited, original);
    // Asked of the history rather than counted in the loop, because a gesture that changes
    // nothing, or ends where it began, leaves no step.
    const size_t steps = history.UndoCount();
    for (size_t i = 0; i < steps; ++i) ASSERT_TRUE(history.Undo());
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(Saved(nodes), original);
    EXPECT_FALSE(history.Unsaved());
    // Redo returns false once nothing is left to redo, which ends the loop.
    while (history.Redo()) {}
    EXPECT_EQ(Saved(nodes), edited);
}

}  // namespace
