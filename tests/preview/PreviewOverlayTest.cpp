// The overlay drawn over a running production on the real driver: it keeps to
// the window's edges, and the engine's next frame is unharmed by the OpenGL
// state ImGui's renderer leaves behind.
#include "preview/PreviewOverlay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/ImGuiLayer.h"
#include "preview/PreviewSession.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/ProductionFolderTest.h"
#include "support/TestProduction.h"

namespace {

class RecordingMusic : public MusicTransport {
public:
    void PlayFrom(double) override {}
    void Pause() override {}
};

class PreviewOverlayTest : public ProductionFolderTest {
protected:
    void SetUp() override {
        ProductionFolderTest::SetUp();
        if (HasFatalFailure()) return;
        widthPx = static_cast<int>(window->Width());
        heightPx = static_cast<int>(window->Height());
    }

    int widthPx = 0;
    int heightPx = 0;
};

TEST_F(PreviewOverlayTest, DrawsAtTheEdgesAndLeavesTheEngineIntact) {
    PreviewSession session(*window);
    ASSERT_TRUE(session.Start(Vec2(static_cast<float>(widthPx), static_cast<float>(heightPx))));
    ImGuiLayer imgui;
    ASSERT_TRUE(imgui.Start(*window));
    RecordingMusic music;
    PlaybackControl control(music, 240.0f, 4.0f, session.ClipStarts());
    control.Start(1.0f, 0);
    ProblemLog problems;
    LogCapture log;
    LOG_ERROR("A problem for the panel");
    ASSERT_EQ(problems.Entries().size(), 1u);

    session.Render(control.TimeInBeats(), widthPx, heightPx);
    Pixel middle = ReadPixel(widthPx / 2, heightPx / 2);
    Pixel bottom = ReadPixel(widthPx / 2, 10);

    PreviewOverlay overlay;
    // Two frames: ImGui lays windows out on the first one it sees them.
    for (int frame = 0; frame < 2; ++frame) {
        session.Render(control.TimeInBeats(), widthPx, heightPx);
        imgui.NewFrame();
        OverlayState state{&control, session.CurrentPlayback().movie, &problems, 60.0f, 16.7f};
        EXPECT_FALSE(overlay.Build(state).has_value());  // no click, no seek
        imgui.Render();
        session.ForgetOpenGLState();
    }
    EXPECT_EQ(ReadPixel(widthPx / 2, heightPx / 2), middle) << "the middle stays visible";
    EXPECT_NE(ReadPixel(widthPx / 2, 10), bottom) << "the timeline runs along the bottom";

    // The engine's next frame is the same as before the overlay drew.
    session.Render(control.TimeInBeats(), widthPx, heightPx);
    EXPECT_EQ(ReadPixel(widthPx / 2, heightPx / 2), middle);
    EXPECT_EQ(ReadPixel(widthPx / 2, 10), bottom);
    EXPECT_EQ(log.CountAt(Error), 1u) << log.Messages().back().text;
}

}  // namespace
