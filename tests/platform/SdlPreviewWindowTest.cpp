#include "platform/SdlPreviewWindow.h"

#include <gtest/gtest.h>

#include "support/SdlEvents.h"
#include "support/SharedWindow.h"

namespace {

// The player's loop handles one event a frame; the preview reads the whole
// queue, so that its keys and overlay never lag behind a slow frame. Both
// windows mean the same by PumpMessage.
TEST(SdlPreviewWindow, PumpMessageHandlesOneEventAndPumpMessagesEveryOne) {
    std::string failure;
    ASSERT_NE(SharedWindow(failure), nullptr) << failure;  // the display is there
    SdlPreviewWindow window;
    ASSERT_TRUE(window.Open(64, 36));
    window.PumpMessages();  // what opening the window queued
    window.TakeKeys();

    // Escape is the Quit key: each handled press is one command.
    for (int press = 0; press < 3; ++press) SdlEvents::PushKeyDown(true);
    window.PumpMessage();
    const size_t first = window.TakeKeys().size();
    EXPECT_LE(first, 1u) << "one event at most";
    window.PumpMessages();
    std::vector<PreviewKey> rest = window.TakeKeys();
    EXPECT_EQ(first + rest.size(), 3u) << "every press handled";
    for (PreviewKey key : rest) EXPECT_EQ(key, PreviewKey::Quit);

    SdlEvents::PushMouseMotion();
    SdlEvents::PushWindowClose();
    window.PumpMessages();
    EXPECT_FALSE(window.IsRunning()) << "the close behind the motion was handled too";
}

}  // namespace
