#include "platform/SdlWindow.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/LogCapture.h"
#include "support/SdlEvents.h"

namespace {

// One real window for the suite, as in the player: the virtual display resets
// when its last client leaves, and reconnecting during the reset fails. These
// run under the virtual display and fail, never skip, without a context.
class SdlWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        LogCapture log;
        window = std::make_unique<SdlWindow>();
        if (!window->Open()) {
            openFailure = "no window or OpenGL 4.3 context: is DISPLAY set?";
            for (const CapturedLog& message : log.Messages()) openFailure += "\n" + message.text;
        }
    }
    static void TearDownTestSuite() { window.reset(); }

    void SetUp() override {
        ASSERT_TRUE(openFailure.empty()) << openFailure;
        // Drop whatever earlier tests or the window system left queued.
        for (int i = 0; i < 100; ++i) window->PumpMessage();
        window->TakeEscape();
    }

    static std::unique_ptr<SdlWindow> window;
    static std::string openFailure;
};

std::unique_ptr<SdlWindow> SdlWindowTest::window;
std::string SdlWindowTest::openFailure;

TEST_F(SdlWindowTest, RenderSizeIsKnownOnceOpen) {
    EXPECT_GT(window->Width(), 0.0f);
    EXPECT_GT(window->Height(), 0.0f);
}

TEST_F(SdlWindowTest, EscapeCountsEvenWhileThePumpLagsBehind) {
    SdlEvents::PushMouseMotion();
    SdlEvents::PushMouseMotion();
    SdlEvents::PushKeyDown(true);
    window->PumpMessage();  // handles only the first motion
    EXPECT_TRUE(window->TakeEscape());
    EXPECT_FALSE(window->TakeEscape()) << "a press counts once";
}

TEST_F(SdlWindowTest, OtherKeysAreNotEscape) {
    SdlEvents::PushKeyDown(false);
    window->PumpMessage();
    EXPECT_FALSE(window->TakeEscape());
}

TEST_F(SdlWindowTest, CloseEndsRunningWhenItsEventIsHandled) {
    ASSERT_TRUE(window->IsRunning());
    SdlEvents::PushMouseMotion();
    SdlEvents::PushWindowClose();
    window->PumpMessage();
    EXPECT_TRUE(window->IsRunning()) << "one event per pump: the close is still queued";
    window->PumpMessage();
    EXPECT_FALSE(window->IsRunning());
}

}  // namespace
