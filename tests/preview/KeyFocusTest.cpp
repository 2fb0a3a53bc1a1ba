// The preview's keys while a field of the overlay holds the keyboard, driven
// through Dear ImGui's input state without a window: a text field clicked
// into, or a value being dragged, keeps Space, the arrows and the other keys
// it uses, so Space types rather than pausing; saving and reloading still
// act; and as soon as the field lets go, Space pauses again.
#include "preview/KeyFocus.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <vector>

#include "preview/PlaybackControl.h"
#include "support/HeadlessImGui.h"

namespace {

using Keys = std::vector<PreviewKey>;

class SilentMusic : public MusicTransport {
public:
    void PlayFrom(double) override {}
    void Pause() override {}
};

// One window with a text field and a drag field; where each was laid out.
class Fields {
public:
    void Build() {
        ImGui::SetNextWindowPos(ImVec2(100.0f, 100.0f));
        ImGui::SetNextWindowSize(ImVec2(400.0f, 200.0f));
        ImGui::Begin("Fields");
        ImGui::InputText("name", text, sizeof(text));
        textField = Middle();
        ImGui::DragFloat("value", &value);
        dragField = Middle();
        ImGui::End();
    }

    ImVec2 textField, dragField;

private:
    static ImVec2 Middle() {
        const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
        return ImVec2((min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f);
    }

    char text[32] = "intro";
    float value = 1.0f;
};

// Every key of the preview, in the order of their declaration.
const Keys AllKeys = {
    PreviewKey::PauseResume,
    PreviewKey::BeatBack,
    PreviewKey::BeatForward,
    PreviewKey::FourBeatsBack,
    PreviewKey::FourBeatsForward,
    PreviewKey::PreviousClip,
    PreviewKey::NextClip,
    PreviewKey::Home,
    PreviewKey::LoopStart,
    PreviewKey::LoopEnd,
    PreviewKey::LoopToggle,
    PreviewKey::ToggleOverlay,
    PreviewKey::Reload,
    PreviewKey::Save,
    PreviewKey::Undo,
    PreviewKey::Redo,
    PreviewKey::Quit,
};

class KeyFocusTest : public ::testing::Test {
protected:
    void SetUp() override {
        control.Start(4.0f, 0);
        imgui.Frame(build);
    }

    // What the preview does with Space now: the keys the field leaves, applied.
    void PressSpace(bool overlayShown = true) {
        Keys keys = {PreviewKey::PauseResume};
        KeyFocus::DropKeysTheFieldTakes(keys, overlayShown);
        for (PreviewKey key : keys) control.Handle(key);
    }

    HeadlessImGui imgui;
    Fields fields;
    std::function<void()> build = [this] { fields.Build(); };
    SilentMusic music;
    PlaybackControl control{music, 120.0f, 64.0f, {}};
};

TEST_F(KeyFocusTest, ATextFieldWithFocusKeepsSpaceUntilItLetsGo) {
    imgui.Click(fields.textField.x, fields.textField.y, build);
    ASSERT_TRUE(KeyFocus::FieldHasKeyboard());
    PressSpace();
    EXPECT_FALSE(control.Paused()) << "Space typed into the field";
    EXPECT_EQ(control.TimeInBeats(), 4.0f);

    // A click beside the field lets it go: the next Space pauses.
    imgui.Click(20.0f, 20.0f, build);
    ASSERT_FALSE(KeyFocus::FieldHasKeyboard());
    PressSpace();
    EXPECT_TRUE(control.Paused());
}

TEST_F(KeyFocusTest, AValueBeingDraggedKeepsSpaceWhileTheButtonIsDown) {
    imgui.MoveMouse(fields.dragField.x, fields.dragField.y);
    imgui.Frame(build);
    imgui.SetLeftButton(true);
    imgui.Frame(build);
    ASSERT_TRUE(KeyFocus::FieldHasKeyboard());
    PressSpace();
    EXPECT_FALSE(control.Paused());

    imgui.SetLeftButton(false);
    imgui.Frame(build);
    ASSERT_FALSE(KeyFocus::FieldHasKeyboard());
    PressSpace();
    EXPECT_TRUE(control.Paused());
}

TEST_F(KeyFocusTest, SavingAndReloadingActWhileAFieldHasFocus) {
    imgui.Click(fields.textField.x, fields.textField.y, build);
    Keys keys = AllKeys;
    KeyFocus::DropKeysTheFieldTakes(keys, true);
    EXPECT_EQ(keys, (Keys{PreviewKey::Reload, PreviewKey::Save}));
}

TEST_F(KeyFocusTest, EveryKeyActsWithoutAFieldOrWithTheOverlayHidden) {
    Keys keys = AllKeys;
    KeyFocus::DropKeysTheFieldTakes(keys, true);
    EXPECT_EQ(keys, AllKeys) << "no field has focus";

    imgui.Click(fields.textField.x, fields.textField.y, build);
    keys = AllKeys;
    KeyFocus::DropKeysTheFieldTakes(keys, false);
    EXPECT_EQ(keys, AllKeys) << "a hidden overlay has no field";
    PressSpace(false);
    EXPECT_TRUE(control.Paused());
}

}  // namespace
