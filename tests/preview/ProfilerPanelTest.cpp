// The profiler panel: what it shows (the frame-time history with its spikes,
// the spans' last, average and worst times nested by clip, costliest first),
// and that while hidden it times nothing and makes no query.
#include "preview/ProfilerPanel.h"

#include <gtest/gtest.h>

#include "render/FrameProfiler.h"
#include "support/GLCallLog.h"
#include "support/SharedWindow.h"

namespace {

// Two clips with a child each, and one top-level pass, as a frame's spans look.
std::vector<SpanInfo> TwoClips() {
    return {
        {"intro (scene a)", "intro (scene a)", -1, 0},
        {"shadow map", "intro (scene a) > shadow map", 0, 1},
        {"outro (scene b)", "outro (scene b)", -1, 0},
        {"shadow map", "outro (scene b) > shadow map", 2, 1},
        {"blend", "blend", -1, 0},
    };
}

FrameTimes Frame(uint64_t number, std::vector<SpanSample> spans) {
    FrameTimes times;
    times.number = number;
    times.hasGpu = true;
    times.spans = std::move(spans);
    return times;
}

TEST(ProfilerStats, RowsNestByClipAndPutTheCostliestFirst) {
    ProfilerStats stats;
    // intro costs 1 + 1.5 on its own and in its shadow map, outro 0.5 + 6, blend 3 a frame.
    stats.AddSpans(Frame(0, {{0, 1.0, 0.1}, {1, 1.5, 0.2}, {4, 4.0, 0.4}}));
    stats.AddSpans(Frame(1, {{2, 0.5, 0.1}, {3, 6.0, 0.3}, {4, 2.0, 0.2}}));
    const std::vector<SpanRow> rows = stats.Rows(TwoClips());
    ASSERT_EQ(rows.size(), 5u);
    const char* order[] = {"outro (scene b)", "shadow map", "blend", "intro (scene a)",
                           "shadow map"};
    const int depths[] = {0, 1, 0, 0, 1};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, order[i]) << i;
        EXPECT_EQ(rows[i].depth, depths[i]) << i;
    }
    EXPECT_DOUBLE_EQ(rows[0].averageCostMs, 6.5) << "a clip weighs what its spans weigh";
    const SpanRow& blend = rows[2];
    EXPECT_DOUBLE_EQ(blend.lastGpuMs, 2.0);
    EXPECT_DOUBLE_EQ(blend.averageGpuMs, 3.0);
    EXPECT_DOUBLE_EQ(blend.worstGpuMs, 4.0);
    EXPECT_DOUBLE_EQ(blend.worstCpuMs, 0.4);
    // intro did not run in the latest frame: nothing last, its average over the frames it ran.
    const SpanRow& intro = rows[3];
    EXPECT_DOUBLE_EQ(intro.lastGpuMs, 0.0);
    EXPECT_DOUBLE_EQ(intro.averageGpuMs, 1.0);
}

TEST(ProfilerStats, KeepsFiveSecondsOfFrameTimesAndMarksSpikes) {
    ProfilerStats stats;
    for (int i = 0; i < 100; ++i) stats.AddFrameTime(i * 100.0, 10.0);
    stats.AddFrameTime(10000.0, 50.0);
    const std::vector<double> times = stats.FrameTimesMs();
    EXPECT_EQ(times.size(), 51u) << "frames from 5000 ms to 10000 ms";
    EXPECT_DOUBLE_EQ(times.back(), 50.0);
    EXPECT_DOUBLE_EQ(stats.MedianFrameMs(), 10.0);
    EXPECT_TRUE(stats.IsSpike(50.0));
    EXPECT_FALSE(stats.IsSpike(19.0)) << "under twice the median";
    ProfilerStats quick;
    for (int i = 0; i < 10; ++i) quick.AddFrameTime(i * 5.0, 4.0);
    EXPECT_FALSE(quick.IsSpike(12.0)) << "within the 16.7 ms target, however far off the median";
}

bool IsQueryCall(const std::string& call) { return call.find("Quer") != std::string::npos; }

// A frame as the preview draws one, with one span in it.
void DrawFrame(ProfilerPanel& panel, double nowMs) {
    panel.BeginFrame(1.0);
    { ProfileSpan span("blend"); }
    panel.EndFrame(nowMs, 16.0);
}

TEST(ProfilerPanel, TimesOnlyWhileShown) {
    std::string failure;
    ASSERT_NE(SharedWindow(failure), nullptr) << failure;
    ProfilerPanel panel;
    GLCallLog log;
    panel.SetTiming(true);  // the overlay is up, the panel is not
    EXPECT_FALSE(panel.Timing());
    EXPECT_EQ(FrameProfiler::Active(), nullptr);
    DrawFrame(panel, 0.0);
    for (const std::string& call : log.Calls()) EXPECT_FALSE(IsQueryCall(call)) << call;

    panel.Toggle();
    panel.SetTiming(true);
    ASSERT_TRUE(panel.Timing());
    EXPECT_NE(FrameProfiler::Active(), nullptr);
    DrawFrame(panel, 16.0);
    EXPECT_GT(log.Count("glQueryCounter"), 0u);
    EXPECT_EQ(panel.Stats().FrameTimesMs().size(), 1u);

    panel.Restart();  // a reload: the spans go, timing goes on
    EXPECT_TRUE(panel.Timing());
    EXPECT_TRUE(panel.Stats().FrameTimesMs().empty());
    DrawFrame(panel, 32.0);

    panel.SetTiming(false);  // the overlay hidden (Tab): timing stops too
    EXPECT_FALSE(panel.Timing());
    panel.SetTiming(true);
    panel.Toggle();  // F3 again
    panel.SetTiming(true);
    EXPECT_FALSE(panel.Timing());
    EXPECT_EQ(FrameProfiler::Active(), nullptr);
    EXPECT_GT(log.Count("glDeleteQueries"), 0u) << "the queries go with the profiler";
    EXPECT_TRUE(panel.Stats().FrameTimesMs().empty());
    log.Clear();
    DrawFrame(panel, 48.0);
    for (const std::string& call : log.Calls()) EXPECT_FALSE(IsQueryCall(call)) << call;
}

}  // namespace

// What the panel says about shader programs: the builds under way with how
// long they have run, and each program of the last switch with its time.
TEST(ProfilerPanel, ShowsBuildsUnderWayAndWhatEachProgramTook) {
    using Build = PassBuildQueue::BuildTime;
    struct Case {
        std::vector<Build> underWay, lastSwitch;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{}, {}, {}},
        {{{"pass \"floor\"", 12.4, false}},
         {},
         {"building 1 program beside the frames:", "  pass \"floor\", for 12 ms"}},
        {{{"pass \"floor\"", 80.0, false}, {"pass of a and b", 3.0, false}},
         {{"pass of a and b", 41.25, false}, {"pass of c and d", 7.0, true}},
         {"building 2 programs beside the frames:", "  pass \"floor\", for 80 ms",
          "  pass of a and b, for 3 ms", "last switch, 2 programs:", "  pass of a and b: 41.2 ms",
          "  pass of c and d: 7.0 ms, failed (the old program draws on)"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProfilerPanel::ShaderBuildLines(c.underWay, c.lastSwitch), c.lines);
}
