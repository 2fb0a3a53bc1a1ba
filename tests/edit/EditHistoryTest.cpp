// The history on its own: steps undone and redone whole and in order, redo
// forgotten by a new edit, and the unsaved state against the saved place.
#include "edit/EditHistory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

class EditHistoryTest : public ::testing::Test {
protected:
    void Add(char letter) { history.Apply(std::make_unique<AppendEdit>(text, letter)); }
    void AddStep(const char* letters) {
        history.BeginStep();
        for (const char* letter = letters; *letter; ++letter) Add(*letter);
        history.EndStep();
    }

    std::string text;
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
    EXPECT_EQ(description, "add d, add e");
    EXPECT_EQ(text, "abc");
    ASSERT_TRUE(history.Undo());
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(text, "");
    EXPECT_FALSE(history.Undo());
    EXPECT_EQ(history.RedoCount(), 3u);
    ASSERT_TRUE(history.Redo(&description));
    EXPECT_EQ(description, "add a, add b");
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

TEST_F(EditHistoryTest, NestedStepsAreOneAndEditsThatChangeNothingAreDropped) {
    history.BeginStep();
    Add('a');
    AddStep("b-");
    Add('-');
    history.EndStep();
    AddStep("--");
    EXPECT_EQ(history.UndoCount(), 1u);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(text, "");
}

TEST_F(EditHistoryTest, AnOpenStepDoesNotReachBackPastAnUndo) {
    history.BeginStep();
    Add('a');
    ASSERT_TRUE(history.Undo());
    Add('b');
    history.EndStep();
    EXPECT_EQ(history.UndoCount(), 1u);
    EXPECT_EQ(history.RedoCount(), 0u);
    EXPECT_EQ(text, "b");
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

TEST_F(EditHistoryTest, ADroppedStepIsRevertedAndCannotBeRedone) {
    Add('a');
    AddStep("bc");
    const size_t revision = history.Revision();
    ASSERT_TRUE(history.DropLastStep());
    EXPECT_EQ(text, "a");
    EXPECT_EQ(history.UndoCount(), 1u);
    EXPECT_EQ(history.RedoCount(), 0u);
    EXPECT_NE(history.Revision(), revision);
    // A gesture's step replaced by a new one: still one step, nothing to redo.
    AddStep("d");
    EXPECT_EQ(history.UndoCount(), 2u);
    EXPECT_FALSE(history.Redo());
    ASSERT_TRUE(history.DropLastStep());
    ASSERT_TRUE(history.DropLastStep());
    EXPECT_FALSE(history.DropLastStep());
    EXPECT_EQ(text, "");
}

TEST_F(EditHistoryTest, DroppingTheSavedStepLeavesTheDocumentUnsaved) {
    Add('a');
    history.MarkSaved();
    ASSERT_TRUE(history.DropLastStep());
    EXPECT_TRUE(history.Unsaved());
    // A gesture that put back what it had moved leaves the saved place as it was.
    AddStep("b");
    ASSERT_TRUE(history.Undo());
    history.MarkSaved();
    AddStep("c");
    ASSERT_TRUE(history.DropLastStep());
    EXPECT_FALSE(history.Unsaved());
}

TEST_F(EditHistoryTest, AStepOpenAcrossAClearBeginsAnew) {
    history.BeginStep();
    Add('a');
    history.Clear();
    text.clear();  // the document loaded anew
    Add('b');
    history.EndStep();
    EXPECT_EQ(history.UndoCount(), 1u);
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(text, "");
}

}  // namespace
