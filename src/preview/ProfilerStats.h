#pragma once
// What the preview's profiler panel shows, kept apart from drawing it: the
// time of every frame drawn in the last few seconds, which of them were
// spikes, and per span the last, average and worst GPU and CPU milliseconds
// since timing started, listed nested by clip, the costliest first. It
// measures nothing: frames come in from the frame profiler.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "render/FrameProfiler.h"

// One row of the span table.
struct SpanRow {
    int span = 0;
    std::string name;
    int depth = 0;
    double lastGpuMs = 0.0, averageGpuMs = 0.0, worstGpuMs = 0.0;
    double lastCpuMs = 0.0, averageCpuMs = 0.0, worstCpuMs = 0.0;
    double averageCostMs = 0.0;  // with the spans below it: what sorts the rows
};

class ProfilerStats {
public:
    static constexpr double TargetFrameMs = 1000.0 / 60.0;  // 16.7 ms: a 60 Hz display
    static constexpr double HistorySeconds = 5.0;
    // A frame counts as a spike when it takes this many times the median
    // frame of the history, and more than the target.
    static constexpr double SpikeFactor = 2.0;

    // A drawn frame's time, at the moment nowMs (milliseconds on any steady clock).
    void AddFrameTime(double nowMs, double frameMs);
    // A frame's span times, as the profiler finished them.
    void AddSpans(const FrameTimes& times);
    void Clear();

    // The frame times of the last HistorySeconds, oldest first.
    std::vector<double> FrameTimesMs() const;
    bool IsSpike(double frameMs) const;
    double MedianFrameMs() const;
    // Every span seen, in table order: below each parent (clips first by
    // their cost), the costliest first. spans: the profiler's span list.
    std::vector<SpanRow> Rows(const std::vector<SpanInfo>& spans) const;

private:
    struct FrameSample {
        double atMs;
        double frameMs;
    };
    struct SpanTotals {
        double lastGpuMs = 0.0, sumGpuMs = 0.0, worstGpuMs = 0.0;
        double lastCpuMs = 0.0, sumCpuMs = 0.0, worstCpuMs = 0.0;
        uint64_t frames = 0;  // frames it ran in
        uint64_t lastFrame = 0;
    };

    std::deque<FrameSample> history;
    std::vector<SpanTotals> totals;  // by span id
    uint64_t framesAdded = 0;
    uint64_t lastFrameNumber = 0;
    bool anyGpu = false;
};
