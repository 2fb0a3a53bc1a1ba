// The preview's loop on the real driver: paused, it draws a frame only when
// something changed what the window shows, and sleeps otherwise; playing, it
// draws every turn. Frames are counted by the beats the movie was drawn at.
#include "preview/PreviewRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "animation/TimeListeners.h"
#include "platform/SdlAudio.h"
#include "platform/SdlPreviewWindow.h"
#include "support/LogCapture.h"
#include "support/SdlEvents.h"
#include "support/SharedWindow.h"
#include "support/TestProduction.h"

namespace {

using Beats = std::vector<float>;
using SteadyClock = std::chrono::steady_clock;

// Long enough for a change to reach the loop and a save to settle; a sleep
// that never ended, or a frame drawn for nothing, shows within it.
constexpr int WatchMs = 1500;
// When the change is made, from another thread, while the loop sleeps.
constexpr int ChangeAfterMs = 200;

const char BlendStub[] = "production/engine/main/postprocess/gaussianblur-blend.shader";
const char RedBlend[] =
    ":name \"blend\"\n:input vec2 texCoord\n:output vec4 color\n"
    ":global sampler2D gPPGauss\nSHADER {\n  color = vec4(1.0, 0.0, 0.0, 1.0);\n}\n";

class PreviewRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string failure;
        SdlWindow* shared = SharedWindow(failure);
        ASSERT_NE(shared, nullptr) << failure;
        ASSERT_TRUE(TestProduction::WriteAndEnter(temp, previousFolder));
        // A minute at 60 BPM: playing never reaches the end here.
        temp.Write("production/demo.vtr", TestProduction::MovieDocument(60.0f, 64.0f));
        TimeListeners::Add(this, &RecordBeat);
        window = std::make_unique<SdlPreviewWindow>(*shared);
        run = std::make_unique<PreviewRun>(options, audio, *window);
        run->Begin();
        ASSERT_TRUE(run->Session().Started());
        // Paused at the first beat, after the frames the overlay needs to appear.
        run->Transport().Pause();
        run->Transport().SeekTo(0.0f);
        Settle();
    }
    void TearDown() override {
        run.reset();
        window.reset();
        TimeListeners::Remove(this, &RecordBeat);
        EXPECT_EQ(chdir(previousFolder.c_str()), 0);
    }

    static void RecordBeat(void* target, float beat) {
        static_cast<PreviewRunTest*>(target)->beats.push_back(beat);
    }

    // Paused: turns the loop, without sleeping, until a turn draws nothing.
    void Settle() {
        for (size_t before = SIZE_MAX; before != beats.size();) {
            before = beats.size();
            EXPECT_TRUE(run->Frame(0));
        }
    }

    // Turns the loop for WatchMs while change (when given) happens on another
    // thread ChangeAfterMs in; the beats of the frames drawn meanwhile. Paused,
    // the frames a change asks for are all counted, however slow the machine:
    // the loop is settled at the end.
    Beats Watch(const std::function<void()>& change) {
        beats.clear();
        turns = 0;
        const SteadyClock::time_point start = SteadyClock::now();
        std::thread changer([&change] {
            if (!change) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(ChangeAfterMs));
            change();
        });
        for (;;) {
            auto spent =
                std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start)
                    .count();
            if (spent >= WatchMs) break;
            ++turns;
            EXPECT_TRUE(run->Frame(static_cast<uint32_t>(WatchMs - spent)));
        }
        changer.join();
        if (run->Transport().Paused()) Settle();
        return beats;
    }

    PreviewOptions options;
    SdlAudio audio;  // never opened: the transport plays no music
    TempFolder temp;
    std::string previousFolder;
    std::unique_ptr<SdlPreviewWindow> window;
    std::unique_ptr<PreviewRun> run;
    Beats beats;
    int turns = 0;
};

TEST_F(PreviewRunTest, PausedAndLeftAloneItDrawsNothingAndSleeps) {
    EXPECT_EQ(Watch({}), Beats{});
    // A loop that polled would turn hundreds of times; a sleeping one turns
    // once, or a few times when the display sends what the picture ignores.
    EXPECT_LE(turns, 5);
}

// Each change while paused draws the frames it needs and no more: one, at the
// beat the transport stands at after it, so a seek shows in the next frame.
TEST_F(PreviewRunTest, EachChangeWhilePausedDrawsOneFrame) {
    struct Case {
        const char* change;
        std::function<void()> make;
        Beats drawn;
        int savesApplied;
    };
    const Case cases[] = {
        {"Right (a seek)", [] { SdlEvents::PushKey("Right", true); }, {1.0f}, 0},
        {"a key that is no command", [] { SdlEvents::PushKey("A", true); }, {0.0f}, 0},
        {"a key released", [] { SdlEvents::PushKey("A", false); }, {}, 0},
        {"the mouse moved", [] { SdlEvents::PushMouseMotion(); }, {0.0f}, 0},
        {"a resize", [] { SdlEvents::PushWindowResized(640, 360); }, {0.0f}, 0},
        {"a wake (a request from outside)", [this] { run->Wake(); }, {0.0f}, 0},
        {"a stub saved", [this] { temp.Write(BlendStub, RedBlend); }, {0.0f}, 1},
    };
    for (const Case& c : cases) {
        run->Transport().SeekTo(0.0f);
        int saves = run->SavesApplied();
        EXPECT_EQ(Watch(c.make), c.drawn) << c.change;
        EXPECT_EQ(run->SavesApplied() - saves, c.savesApplied) << c.change;
    }
}

// The overlay's panels size themselves from the previous frame's contents: a
// change that makes one grow needs the frame after, and only that one.
TEST_F(PreviewRunTest, AChangeThatGrowsThePanelsDrawsTheFrameTheySettleIn) {
    PlaybackControl& transport = run->Transport();
    transport.Handle(PreviewKey::LoopStart);
    transport.SeekTo(4.0f);
    transport.Handle(PreviewKey::LoopEnd);
    // L turns the loop on: the status panel gains a line.
    EXPECT_EQ(Watch([] { SdlEvents::PushKey("L", true); }), (Beats{4.0f, 4.0f}));
    EXPECT_TRUE(transport.Loop().Active());
}

TEST_F(PreviewRunTest, ASaveInSeveralWritesDrawsOnceItSettles) {
    LogCapture log;
    EXPECT_EQ(Watch([this] {
                  for (int write = 0; write < 5; ++write) {
                      temp.Write(BlendStub, RedBlend);
                      std::this_thread::sleep_for(std::chrono::milliseconds(30));
                  }
              }),
              Beats{0.0f});
    EXPECT_EQ(run->SavesApplied(), 1);
    EXPECT_TRUE(log.Contains("Reloaded engine/main/postprocess/gaussianblur-blend.shader"));
}

TEST_F(PreviewRunTest, AWindowClosedWhilePausedEndsTheLoopAtOnce) {
    beats.clear();
    SdlEvents::PushWindowClose();
    // Sleeping now would wait for an event that never comes.
    EXPECT_FALSE(run->Frame(WatchMs));
    EXPECT_EQ(beats, Beats{});
}

TEST_F(PreviewRunTest, PlayingItDrawsEveryTurn) {
    run->Transport().Resume();
    Beats drawn = Watch({});
    EXPECT_EQ(static_cast<int>(drawn.size()), turns);
    ASSERT_GE(drawn.size(), 2u);
    EXPECT_GT(drawn.back(), drawn.front()) << "the playhead moves on";
}

}  // namespace
