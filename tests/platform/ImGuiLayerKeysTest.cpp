// The overlay's keys and clicks as ImGui sees them through the SDL back-end:
// keys found where ImGuiLayer::KeyIndex says, a press counted as new even when
// no frame was drawn for the release before it (a paused preview draws none
// then), and a tap or a click quicker than a frame seen pressed and released.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/ImGuiLayer.h"
#include "support/SharedWindow.h"

namespace {

// Hands the event straight to the layer, bypassing SDL's queue, so it takes effect in call order
// and no pumping is needed. The key symbol is looked up from the scancode in the current keyboard
// layout.
void SendKey(ImGuiLayer& layer, SDL_Scancode scancode, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    layer.ProcessEvent(&event);
}

class ImGuiLayerKeys : public ::testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        SdlWindow* window = SharedWindow(failure);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // layer without checking it again.
        ASSERT_NE(window, nullptr) << failure;
        ASSERT_TRUE(imgui.Start(*window));
    }

    // Built and started anew for each test, so held keys do not carry over, while the window is
    // shared.
    ImGuiLayer imgui;
};

TEST_F(ImGuiLayerKeys, APressAfterAnUnseenReleaseIsANewPress) {
    struct Key {
        OverlayKey key;
        SDL_Scancode scancode;
    };
    const Key keys[] = {{OverlayKey::K, SDL_SCANCODE_K},
                        {OverlayKey::Delete, SDL_SCANCODE_DELETE},
                        {OverlayKey::F2, SDL_SCANCODE_F2},
                        {OverlayKey::F4, SDL_SCANCODE_F4},
                        {OverlayKey::L, SDL_SCANCODE_L},
                        {OverlayKey::Tab, SDL_SCANCODE_TAB},
                        {OverlayKey::Home, SDL_SCANCODE_HOME},
                        {OverlayKey::Enter, SDL_SCANCODE_RETURN},
                        {OverlayKey::Backspace, SDL_SCANCODE_BACKSPACE}};
    for (const Key& key : keys) {
        SCOPED_TRACE(key.scancode);
        // ImGui works out key changes in NewFrame, so the question must come after it and before
        // the next one. Passing false turns off key repeat, so a held key answers true only in the
        // frame where it goes down.
        auto pressedInFrame = [&] {
            imgui.NewFrame();
            const bool pressed = ImGui::IsKeyPressed(ImGuiLayer::KeyIndex(key.key), false);
            imgui.Render();
            return pressed;
        };
        // Draws one frame with the key up, so that the press below is a change; the answer is not
        // needed.
        pressedInFrame();
        SendKey(imgui, key.scancode, true);
        EXPECT_TRUE(pressedInFrame());
        EXPECT_FALSE(pressedInFrame()) << "held, not pressed again";
        // ImGui's last frame saw the key down and it is down again now. Looking only at the final
        // state would therefore miss the new press.
        SendKey(imgui, key.scancode, false);
        SendKey(imgui, key.scancode, true);
        EXPECT_TRUE(pressedInFrame()) << "released and pressed between two frames";
        SendKey(imgui, key.scancode, false);
        EXPECT_FALSE(pressedInFrame());

        // Pressed and released before the next frame.
        SendKey(imgui, key.scancode, true);
        SendKey(imgui, key.scancode, false);
        EXPECT_TRUE(pressedInFrame()) << "a tap";
        // The tap was drawn as down, so its release is still owed. A loop that draws only on
        // demand needs this answer, or the key would stay down until something else caused a
        // frame.
        EXPECT_TRUE(imgui.NeedsAnotherFrame()) << "the frame that releases it";
        EXPECT_FALSE(pressedInFrame());
        EXPECT_FALSE(ImGui::IsKeyDown(ImGuiLayer::KeyIndex(key.key)));
        EXPECT_FALSE(imgui.NeedsAnotherFrame());

        // A tap, then a press held before the tap's release was shown.
        SendKey(imgui, key.scancode, true);
        SendKey(imgui, key.scancode, false);
        EXPECT_TRUE(pressedInFrame());
        // This press arrives while the tap's release is still waiting. It must neither be lost nor
        // be undone by that older release.
        SendKey(imgui, key.scancode, true);
        EXPECT_TRUE(pressedInFrame()) << "the second press";
        EXPECT_TRUE(ImGui::IsKeyDown(ImGuiLayer::KeyIndex(key.key))) << "and it is held";
        // Leaves the key up before the loop moves on to the next one.
        SendKey(imgui, key.scancode, false);
        EXPECT_FALSE(pressedInFrame());
    }
}

TEST_F(ImGuiLayerKeys, AClickQuickerThanAFrameIsDrawnToItsRelease) {
    auto frame = [&] {
        imgui.NewFrame();
        imgui.Render();
    };
    // Begins with nothing pending, so a later request for a frame can only come from the click.
    frame();
    EXPECT_FALSE(imgui.NeedsAnotherFrame());
    // Both events arrive before any frame, so the button is already up when the next frame begins.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        imgui.ProcessEvent(&event);
    }
    imgui.NewFrame();
    // The press gets a frame of its own, and the release is held back for the one after.
    EXPECT_TRUE(ImGui::IsMouseDown(ImGuiMouseButton_Left));
    imgui.Render();
    EXPECT_TRUE(imgui.NeedsAnotherFrame());
    imgui.NewFrame();
    // True only in the frame where the button goes up, so it is asked before another NewFrame.
    EXPECT_TRUE(ImGui::IsMouseReleased(ImGuiMouseButton_Left));
    imgui.Render();
    EXPECT_FALSE(imgui.NeedsAnotherFrame());
}

}  // namespace
