/*
 * Tests the player's window on one window shared by the tests: its size, its Escape key and its
 * closing. Events are pushed into SDL's queue and handled one per PumpMessage, so the number of
 * pumps decides what the window has seen. SetUp empties the queue first, and the closing test
 * comes last because the window cannot run again.
 */
#include "platform/SdlWindow.h"

#include <gtest/gtest.h>

#include "support/SharedWindow.h"
#include "support/SdlEvents.h"

namespace {

class SdlWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        window = SharedWindow(failure);
        ASSERT_NE(window, nullptr) << failure;
        // Drop whatever earlier tests or the window system left queued.
        for (int i = 0; i < 100; ++i) window->PumpMessage();
        // Clears a press noted while draining, which would otherwise count in the next test.
        window->TakeEscape();
    }

    // Borrowed from SharedWindow; the fixture does not delete it.
    SdlWindow* window = nullptr;
};

TEST_F(SdlWindowTest, RenderSizeIsKnownOnceOpen) {
    EXPECT_GT(window->Width(), 0.0f);
    EXPECT_GT(window->Height(), 0.0f);
}

TEST_F(SdlWindowTest, EscapeCountsEvenWhileThePumpLagsBehind) {
    SdlEvents::PushMouseMotion();
    SdlEvents::PushMouseMotion();
    SdlEvents::PushKeyDown(true);
    window->PumpMessage();  // handles only the first motion
    // Two events still wait in the queue, Escape among them, so the press must be noticed before
    // its turn comes.
    EXPECT_TRUE(window->TakeEscape());
    EXPECT_FALSE(window->TakeEscape()) << "a press counts once";
}

TEST_F(SdlWindowTest, OtherKeysAreNotEscape) {
    // False pushes a key other than Escape.
    SdlEvents::PushKeyDown(false);
    window->PumpMessage();
    EXPECT_FALSE(window->TakeEscape());
}

// Leaves the shared window closed for good: its running flag only ever falls.
TEST_F(SdlWindowTest, CloseEndsRunningWhenItsEventIsHandled) {
    ASSERT_TRUE(window->IsRunning()) << "closed by an earlier repeat of this test";
    SdlEvents::PushMouseMotion();
    SdlEvents::PushWindowClose();
    window->PumpMessage();
    EXPECT_TRUE(window->IsRunning()) << "one event per pump: the close is still queued";
    window->PumpMessage();
    EXPECT_FALSE(window->IsRunning());
}

}  // namespace
