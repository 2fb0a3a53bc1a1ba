#pragma once
// The preview's profiler panel (F3): a graph of the frame time over the last
// few seconds with the 16.7 ms target line and the spikes marked, and a
// table of the frame's spans (last, average and worst GPU and CPU
// milliseconds), nested by clip, the costliest first. Timing is on only while
// the panel is shown: hidden, it holds no profiler, so the render path makes
// no query and no timing call at all. The overlay calls Build; the preview
// loop brackets each frame it draws.
#include <memory>
#include <string>
#include <vector>

#include "preview/ProfilerStats.h"
#include "shaders/PassBuildQueue.h"

class FrameProfiler;

class ProfilerPanel {
public:
    ProfilerPanel();
    ~ProfilerPanel();  // frees its queries: the OpenGL context must still be current
    ProfilerPanel(const ProfilerPanel&) = delete;
    ProfilerPanel& operator=(const ProfilerPanel&) = delete;

    // F3: shown or hidden; what was measured goes when it hides.
    void Toggle() { wanted = !wanted; }
    bool Wanted() const { return wanted; }
    // Times frames from now on when on (and the panel is wanted), stops when off.
    void SetTiming(bool on);
    bool Timing() const { return profiler != nullptr; }
    // Forgets every span and time measured so far (after the production was
    // loaded anew, whose nodes the spans are named after); timing goes on.
    void Restart();

    // Around the movie's frame; nothing while timing is off.
    void BeginFrame(double beat);
    // frameMs: the whole frame's time as the loop measured it; nowMs: when.
    void EndFrame(double nowMs, double frameMs);

    // The panel's window, in the current Dear ImGui frame; only while timing.
    void Build();

    const ProfilerStats& Stats() const { return stats; }

    // The panel's lines about shader programs: the builds under way (which
    // passes, since how long) and what each program of the last switch took.
    static std::vector<std::string> ShaderBuildLines(
        const std::vector<PassBuildQueue::BuildTime>& underWay,
        const std::vector<PassBuildQueue::BuildTime>& lastSwitch);

private:
    void BuildGraph();
    void BuildTable();

    std::unique_ptr<FrameProfiler> profiler;
    ProfilerStats stats;
    bool wanted = false;
};
