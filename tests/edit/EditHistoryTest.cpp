// The history on its own: steps undone and redone whole and in order, redo
// forgotten by a new edit, gestures that merge repeated edits of a target,
// requests that stay steps of their own in the middle of a gesture, and the
// unsaved state against the saved place.
#include "edit/EditHistory.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a number into a shared string, so the order of applies and reverts shows.
class AppendEdit : public Edit {
public:
    AppendEdit(std::string& text, char letter) : text(text), letter(letter) {}
    void Apply() override { text += letter; }
    void Revert() override {
        ASSERT_FALSE(text.empty());
        ASSERT_EQ(text.back(), letter);  // reverted in the reverse order
        text.pop_back();
    }
    bool Changes() const override { return letter != '-'; }
    std::string Describe() const override { return std::string("add ") + letter; }

private:
    std::string& text;
    const char letter;
};

// Sets one named value, as a value edit sets one slot: the same target merges.
class SetEdit : public Edit {
public:
    SetEdit(std::map<char, int>& values, char target, int value)
        : values(values), target(target), before(values[target]), after(value) {}
    void Apply() override { values[target] = after; }
    void Revert() override { values[target] = before; }
    bool Changes() const override { return before != after; }
    std::string Describe() const override {
        return std::string("set ") + target + " to " + std::to_string(after);
    }
    bool Absorb(const Edit& later) override {
        auto* same = dynamic_cast<const SetEdit*>(&later);
        if (!same || same->target != target) return false;
        after = same->after;
        return true;
    }

private:
    std::map<char, int>& values;
    const char target;
    const int before;
    int after;
};

class EditHistoryTest : public ::testing::Test {
protected:
    void Add(char letter) { history.Apply(std::make_unique<AppendEdit>(text, letter)); }
    void AddStep(const char* letters) {
        std::vector<std::unique_ptr<Edit>> edits;
        for (const char* letter = letters; *letter; ++letter)
            edits.push_back(std::make_unique<AppendEdit>(text, *letter));
        history.ApplyStep(std::move(edits));
    }
    // One frame of a drag: the gesture's edit of target.
    void Drag(char target, int value) {
        history.ApplyInGesture(std::make_unique<SetEdit>(values, target, value));
    }
    // A control-port request.
    void Request(char target, int value) {
        history.Apply(std::make_unique<SetEdit>(values, target, value));
    }

    std::string text;
    std::map<char, int> values;
    EditHistory history;
};

TEST_F(EditHistoryTest, StepsUndoAndRedoWholeAndInOrder) {
    AddStep("ab");
    Add('c');
    AddStep("de");
    EXPECT_EQ(text, "abcde");
    EXPECT_EQ(history.UndoCount(), 3u);
    std::string description;
    ASSERT_TRUE(history.Undo(&description));
    EXPECT_EQ(description, "add d and 1 more edit");
    EXPECT_EQ(text, "abc");
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(text, "");
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(history.RedoCount(), 3u);
    ASSERT_TRUE(history.Redo(&description));
    EXPECT_EQ(description, "add a and 1 more edit");
    EXPECT_EQ(text, "ab");
}

TEST_F(EditHistoryTest, ANewEditForgetsWhatCouldBeRedone) {
    Add('a');
    Add('b');
    ASSERT_TRUE(history.Undo());
    Add('c');
    EXPECT_EQ(text, "ac");
    EXPECT_EQ(history.RedoCount(), 0u);
    EXPECT_FALSE(history.Redo());
    EXPECT_EQ(history.UndoCount(), 2u);
}

TEST_F(EditHistoryTest, EditsThatChangeNothingMakeNoStep) {
    AddStep("b-");
    Add('-');
    AddStep("--");
    EXPECT_EQ(history.UndoCount(), 1u);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(text, "");
}

// However long the drag, one step of one edit per target, described in one line.
TEST_F(EditHistoryTest, AGestureKeepsTheFirstBeforeAndTheLastAfterOfEachTarget) {
    values = {{'x', 1}, {'y', 5}};
    history.BeginGesture();
    for (int frame = 2; frame < 200; ++frame) {
        Drag('x', frame);
        Drag('y', 5 - frame);
    }
    history.EndGesture();
    EXPECT_EQ(history.UndoCount(), 1u);
    std::string description;
    ASSERT_TRUE(history.Undo(&description));
    EXPECT_EQ(description, "set x to 199 and 1 more edit");
    EXPECT_EQ(values['x'], 1);
    EXPECT_EQ(values['y'], 5);
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(values['x'], 199);
    EXPECT_EQ(values['y'], -194);
    // The next gesture is a step of its own.
    Drag('x', 7);
    history.EndGesture();
    EXPECT_EQ(history.UndoCount(), 2u);
}

TEST_F(EditHistoryTest, AGestureThatEndsWhereItBeganLeavesNoStep) {
    values = {{'x', 3}};
    Drag('x', 8);
    Drag('x', 3);
    history.EndGesture();
    EXPECT_EQ(history.UndoCount(), 0u);
    EXPECT_FALSE(history.Unsaved());
}

// A port request in the middle of a panel's drag: two steps, and the port's
// undo takes back only its own.
TEST_F(EditHistoryTest, ARequestDuringAGestureIsAStepOfItsOwn) {
    values = {{'x', 0}, {'r', 0}};
    history.BeginGesture();
    Drag('x', 1);
    Drag('x', 2);
    Request('r', 10);
    Drag('x', 3);
    Drag('x', 4);
    history.EndGesture();
    EXPECT_EQ(history.UndoCount(), 2u);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(values['r'], 0);
    EXPECT_EQ(values['x'], 4) << "the drag stays";
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(values['r'], 10);
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(values['x'], 0);
    EXPECT_EQ(values['r'], 0);
    EXPECT_FALSE(history.Undo());
}

// A request that undoes the gesture's own step while the drag goes on: the
// drag's later frames begin a new step rather than reviving the undone one.
TEST_F(EditHistoryTest, AGestureWhoseStepWasUndoneBeginsANewOne) {
    values = {{'x', 0}};
    history.BeginGesture();
    Drag('x', 1);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(values['x'], 0);
    Drag('x', 2);
    history.EndGesture();
    EXPECT_EQ(history.UndoCount(), 1u);
    EXPECT_EQ(history.RedoCount(), 0u);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(values['x'], 0);
}

TEST_F(EditHistoryTest, UnsavedFollowsThePlaceOfTheLastSave) {
    EXPECT_FALSE(history.Unsaved());
    Add('a');
    EXPECT_TRUE(history.Unsaved());
    ASSERT_TRUE(history.Undo());
    EXPECT_FALSE(history.Unsaved());  // back where the file is
    ASSERT_TRUE(history.Redo());
    history.MarkSaved();
    EXPECT_FALSE(history.Unsaved());
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(history.Unsaved());
    // The saved place could be redone; a new edit forgets it for good.
    Add('b');
    EXPECT_TRUE(history.Unsaved());
    ASSERT_TRUE(history.Undo());
    EXPECT_TRUE(history.Unsaved());
    history.Clear();
    EXPECT_FALSE(history.Unsaved());
    EXPECT_EQ(history.UndoCount() + history.RedoCount(), 0u);
}

// Saved in the middle of a drag, the drag goes on: the file no longer matches.
TEST_F(EditHistoryTest, AGestureThatGoesOnAfterASaveLeavesTheDocumentUnsaved) {
    values = {{'x', 0}};
    Drag('x', 1);
    history.MarkSaved();
    EXPECT_FALSE(history.Unsaved());
    Drag('x', 2);
    EXPECT_TRUE(history.Unsaved());
    history.EndGesture();
}

TEST_F(EditHistoryTest, AGestureOpenAcrossAClearBeginsAnew) {
    values = {{'x', 0}};
    Drag('x', 1);
    history.Clear();
    values['x'] = 0;  // the document loaded anew
    Drag('x', 2);
    history.EndGesture();
    EXPECT_EQ(history.UndoCount(), 1u);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(values['x'], 0);
}

}  // namespace
