/*
 * Keeps two separate records: a sliding window of whole-frame times, from which the median and the
 * spikes come, and running totals per span id since the last Clear. Rows joins the totals with the
 * profiler's span list, which supplies names, depths and parents, then sorts siblings by cost and
 * flattens the tree. The ids in the samples must therefore index the same list that Rows is given.
 */
#include "preview/ProfilerStats.h"

#include <algorithm>
#include <functional>

void ProfilerStats::AddFrameTime(double nowMs, double frameMs) {
    history.push_back(FrameSample{nowMs, frameMs});
    // Samples leave from the front only, which relies on nowMs not going backwards. One exactly
    // 5000 ms old stays.
    while (!history.empty() && history.front().atMs < nowMs - HistorySeconds * 1000.0)
        history.pop_front();
}

void ProfilerStats::AddSpans(const FrameTimes& times) {
    ++framesAdded;
    lastFrameNumber = times.number;
    // Once a frame has brought GPU times this stays set until Clear, so later frames without them
    // do not switch the sort to CPU cost.
    anyGpu = anyGpu || times.hasGpu;
    for (const SpanSample& sample : times.spans) {
        if (sample.span < 0) continue;
        if (static_cast<size_t>(sample.span) >= totals.size())
            totals.resize(static_cast<size_t>(sample.span) + 1);
        // Taken after the resize, which may move the elements.
        SpanTotals& span = totals[static_cast<size_t>(sample.span)];
        span.lastGpuMs = sample.gpuMs;
        span.lastCpuMs = sample.cpuMs;
        span.sumGpuMs += sample.gpuMs;
        span.sumCpuMs += sample.cpuMs;
        span.worstGpuMs = std::max(span.worstGpuMs, sample.gpuMs);
        span.worstCpuMs = std::max(span.worstCpuMs, sample.cpuMs);
        ++span.frames;
        span.lastFrame = times.number;
    }
}

void ProfilerStats::Clear() { *this = ProfilerStats(); }

std::vector<double> ProfilerStats::FrameTimesMs() const {
    std::vector<double> times;
    times.reserve(history.size());
    for (const FrameSample& sample : history) times.push_back(sample.frameMs);
    return times;
}

double ProfilerStats::MedianFrameMs() const {
    std::vector<double> times = FrameTimesMs();
    if (times.empty()) return 0.0;
    // Only the middle element has to be in its place, so a full sort is spared. With an even count
    // it is the upper of the two: 10, 12, 16, 40 gives 16.
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2),
                     times.end());
    return times[times.size() / 2];
}

bool ProfilerStats::IsSpike(double frameMs) const {
    // With a median of 10 ms, 18 ms is over the target but no spike, while 25 ms is one. With a
    // median of 5 ms, 12 ms is not, being under the target.
    return frameMs > TargetFrameMs && frameMs > SpikeFactor * MedianFrameMs();
}

std::vector<SpanRow> ProfilerStats::Rows(const std::vector<SpanInfo>& spans) const {
    // The list may hold spans not timed yet; only ids known to both sides get a row.
    const size_t count = std::min(spans.size(), totals.size());
    std::vector<SpanRow> rows(count);
    for (size_t id = 0; id < count; ++id) {
        const SpanTotals& span = totals[id];
        SpanRow& row = rows[id];
        row.span = static_cast<int>(id);
        row.name = spans[id].name;
        row.depth = spans[id].depth;
        // "Last" is the latest frame: a span that did not run in it shows 0.
        const bool ranLast = span.frames > 0 && span.lastFrame == lastFrameNumber;
        row.lastGpuMs = ranLast ? span.lastGpuMs : 0.0;
        row.lastCpuMs = ranLast ? span.lastCpuMs : 0.0;
        // Averages run over the samples a span has, not over all frames: 6 ms in 2 samples is 3
        // ms, however many frames passed without it. The 1.0 avoids dividing by zero.
        const double frames = span.frames > 0 ? static_cast<double>(span.frames) : 1.0;
        row.averageGpuMs = span.sumGpuMs / frames;
        row.averageCpuMs = span.sumCpuMs / frames;
        row.worstGpuMs = span.worstGpuMs;
        row.worstCpuMs = span.worstCpuMs;
        row.averageCostMs = anyGpu ? row.averageGpuMs : row.averageCpuMs;
    }
    // A parent's cost includes its children's, deepest spans first.
    std::vector<size_t> deepestFirst(count);
    for (size_t i = 0; i < count; ++i) deepestFirst[i] = i;
    // A child's sum must be complete before it goes to its parent. For a root of 4 ms, a child of
    // 2 and a grandchild of 1, the child becomes 3 first, then the root 7.
    std::sort(deepestFirst.begin(), deepestFirst.end(),
              [&](size_t a, size_t b) { return spans[a].depth > spans[b].depth; });
    for (size_t id : deepestFirst) {
        const int parent = spans[id].parent;
        if (parent >= 0 && static_cast<size_t>(parent) < count)
            rows[static_cast<size_t>(parent)].averageCostMs += rows[id].averageCostMs;
    }
    std::vector<SpanRow> ordered;
    // Lists a parent's children, each followed at once by its own subtree; -1 stands for the top
    // level. A span without samples is left out together with everything below it.
    std::function<void(int)> addChildren = [&](int parent) {
        std::vector<size_t> children;
        for (size_t id = 0; id < count; ++id)
            if (spans[id].parent == parent && totals[id].frames > 0) children.push_back(id);
        std::stable_sort(children.begin(), children.end(), [&](size_t a, size_t b) {
            return rows[a].averageCostMs > rows[b].averageCostMs;
        });
        for (size_t id : children) {
            ordered.push_back(rows[id]);
            addChildren(static_cast<int>(id));
        }
    };
    addChildren(-1);
    return ordered;
}
