// Timing the production's frames: with timing off the render path makes no
// query call at all; with it on it never asks for a result the driver has not
// reported available, never finishes the pipeline, and names every part of
// the frame as an author would find it.
#include <gtest/gtest.h>
#include <epoxy/gl.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "ProductionTest.h"
#include "animation/TimeListeners.h"
#include "graph/Document.h"
#include "render/EngineServices.h"
#include "render/FrameProfiler.h"
#include "render/RenderTargets.h"
#include "scene/MovieNode.h"
#include "support/GLCallLog.h"

namespace {

// A frame of each scene of the production, and of the monitor's two clips at once.
const float SceneBeats[] = {8.0f, 20.5f, 44.0f, 76.0f, 100.0f, 112.0f};

class ProductionTimingTest : public ProductionTest {
protected:
    static void RenderFrame(float timeInBeats) { RenderDemoFrame(timeInBeats); }
};

bool IsQueryCall(const std::string& call) {
    return call.find("Query") != std::string::npos || call.find("Queries") != std::string::npos;
}

TEST_F(ProductionTimingTest, TimingOffMakesNoQueryCall) {
    ASSERT_EQ(FrameProfiler::Active(), nullptr);
    RenderFrame(SceneBeats[0]);  // programs built before the count
    GLCallLog log;
    for (float beat : SceneBeats) RenderFrame(beat);
    ASSERT_FALSE(log.Calls().empty());
    for (const std::string& call : log.Calls()) EXPECT_FALSE(IsQueryCall(call)) << call;
    EXPECT_EQ(log.Count("glFinish"), 0u);
}

// Query texts look like "glGetQueryObjectuiv(7, 34919, 1)": name, parameter, value read.
struct QueryRead {
    std::string query;
    unsigned parameter = 0;
    std::string value;
};

QueryRead ParseQueryRead(const std::string& call) {
    QueryRead read;
    const size_t open = call.find('(');
    const size_t first = call.find(", ", open);
    const size_t second = call.find(", ", first + 2);
    read.query = call.substr(open + 1, first - open - 1);
    read.parameter = static_cast<unsigned>(std::stoul(call.substr(first + 2, second - first - 2)));
    read.value = call.substr(second + 2, call.size() - second - 3);
    return read;
}

TEST_F(ProductionTimingTest, TimingOnNeverWaitsForTheGpu) {
    RenderFrame(SceneBeats[0]);
    FrameProfiler profiler;
    profiler.Activate();
    std::vector<FrameTimes> finished;
    {
        GLCallLog log;
        for (int round = 0; round < 3; ++round)
            for (float beat : SceneBeats) {
                profiler.BeginFrame(beat);
                RenderFrame(beat);
                profiler.EndFrame();
                profiler.Collect();
                for (FrameTimes& times : profiler.TakeFinished()) finished.push_back(times);
            }
        EXPECT_GT(log.Count("glQueryCounter"), 0u);
        EXPECT_EQ(log.Count("glFinish"), 0u);
        EXPECT_EQ(log.Count("glBeginQuery"), 0u);  // timestamps only: they nest
        // A result is read only after the driver said it is there.
        std::set<std::string> available;
        size_t results = 0;
        for (const std::string& call : log.Calls()) {
            if (call.rfind("glGetQueryObject", 0) != 0) {
                if (call.rfind("glQueryCounter(", 0) == 0)
                    available.erase(call.substr(15, call.find(',') - 15));  // reused
                continue;
            }
            QueryRead read = ParseQueryRead(call);
            if (read.parameter == GL_QUERY_RESULT_AVAILABLE) {
                if (read.value == "1") available.insert(read.query);
            } else {
                EXPECT_EQ(read.parameter, static_cast<unsigned>(GL_QUERY_RESULT)) << call;
                EXPECT_EQ(available.count(read.query), 1u) << call << " before it was available";
                ++results;
            }
        }
        EXPECT_GT(results, 0u) << "no result was ever read back";
    }
    profiler.Drain();
    for (FrameTimes& times : profiler.TakeFinished()) finished.push_back(times);
    profiler.Deactivate();
    EXPECT_EQ(finished.size(), 3 * std::size(SceneBeats));

    // Every part of the frame, by the names an author knows.
    std::set<std::string> names;
    for (const SpanInfo& span : profiler.Spans()) names.insert(span.name);
    for (const char* name :
         {"orbit (scene orbit)", "ring (scene ring)", "orbit on the monitor (scene orbit)",
          "monitor (scene monitor)", "finale (scene finale)", "shadow map", "downsample",
          "blur 1/20", "blur 20/20", "blend", "floor (solidPass-vertex + solidPass-fragment)",
          "floor (shadowPass-vertex + shadowPass-fragment)",
          "ring: ring solid pass (ring vertex + ring fragment)",
          "monitor: monitor solid pass (monitor vertex + monitor fragment)"})
        EXPECT_EQ(names.count(name), 1u) << name;

    // Each span is charged its own time only: a frame's spans never add up to more than it.
    for (const FrameTimes& times : finished) {
        EXPECT_TRUE(times.hasGpu) << "frame " << times.number;
        double gpuMs = 0.0, cpuMs = 0.0;
        for (const SpanSample& sample : times.spans) {
            EXPECT_TRUE(std::isfinite(sample.gpuMs) && sample.gpuMs >= 0.0);
            EXPECT_TRUE(std::isfinite(sample.cpuMs) && sample.cpuMs >= 0.0);
            gpuMs += sample.gpuMs;
            cpuMs += sample.cpuMs;
        }
        EXPECT_LE(gpuMs, times.gpuMs + 1e-6) << "frame " << times.number;
        EXPECT_LE(cpuMs, times.cpuMs + 1e-6) << "frame " << times.number;
        EXPECT_GT(times.gpuMs, 0.0) << "frame " << times.number;
    }
}

// The clip's spans nest below it, and the blur steps below nothing.
TEST_F(ProductionTimingTest, SpansNestBelowTheirClip) {
    FrameProfiler profiler;
    profiler.Activate();
    profiler.BeginFrame(8.0);
    RenderFrame(8.0f);
    profiler.EndFrame();
    profiler.Deactivate();
    std::map<std::string, std::string> parentOf;
    for (const SpanInfo& span : profiler.Spans())
        parentOf[span.path] = span.parent < 0 ? "" : profiler.Spans()[span.parent].name;
    EXPECT_EQ(parentOf["orbit (scene orbit) > shadow map"], "orbit (scene orbit)");
    EXPECT_EQ(parentOf["orbit (scene orbit) > shadow map > floor (shadowPass-vertex + "
                       "shadowPass-fragment)"],
              "shadow map");
    EXPECT_EQ(parentOf["orbit (scene orbit) > floor (solidPass-vertex + solidPass-fragment)"],
              "orbit (scene orbit)");
    EXPECT_EQ(parentOf.count("blur 3/20"), 1u);
    EXPECT_EQ(parentOf["blur 3/20"], "");
}

}  // namespace
