/*
 * Times nested spans of a frame on the CPU clock and, where the driver has timer queries, on the
 * GPU's. Opening and closing spans only appends events to the frame being recorded; Charge later
 * replays them to share the time out. CPU times are charged when the frame ends, but GPU times
 * wait until Collect takes the frame's stamps from the ring, so a frame passes from recording
 * through waiting to finished. Without timer queries it skips the waiting.
 */
#include "render/FrameProfiler.h"

#include <functional>
#include <thread>

#include "render/GpuTimerRing.h"
#include "system/Logger.h"

FrameProfiler* FrameProfiler::active = nullptr;

namespace {

double Milliseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

// Hashes the pointers' addresses, not what they point to. The multiplier on the second makes the
// order of the two count.
size_t FrameProfiler::KeyHash::operator()(const SpanKey& key) const {
    const size_t first = std::hash<const void*>()(key.first);
    const size_t second = std::hash<const void*>()(key.second);
    return first ^ (second * 31u) ^ (static_cast<size_t>(key.index) * 1000003u);
}

FrameProfiler::FrameProfiler(int ringDepth)
    : ring(std::make_unique<GpuTimerRing>(ringDepth)), gpuTimers(GpuTimerRing::Supported()) {
    if (!gpuTimers)
        LOG_WARNING("The OpenGL driver has no timer queries: spans are timed on the CPU only");
    // Slot 0 holds the outermost spans and slot id + 1 the children of span id, so this list stays
    // one longer than spans.
    children.resize(1);
}

FrameProfiler::~FrameProfiler() { Deactivate(); }

// Leaves active alone when another profiler has taken its place.
void FrameProfiler::Deactivate() {
    if (active == this) active = nullptr;
}

void FrameProfiler::BeginFrame(double label) {
    if (inFrame) EndFrame();
    // Takes the results that are ready before the ring starts a new frame, which can cost an older
    // frame its stamps.
    Collect();
    recording = PendingFrame();
    recording.times.number = frameCount++;
    recording.times.label = label;
    uint64_t lost = 0;
    if (!ring->BeginFrame(recording.times.number, &lost)) {
        ++dropped;
        // Its CPU times are still good; only the GPU's are missing.
        for (auto it = waiting.begin(); it != waiting.end(); ++it)
            if (it->times.number == lost) {
                finished.push_back(std::move(it->times));
                waiting.erase(it);
                break;
            }
    }
    inFrame = true;
    openSpans.clear();
    // Marks the frame's start. Charge knows it by its place as the first event, since a closing
    // event also carries -1.
    Record(-1);
}

void FrameProfiler::EndFrame() {
    if (!inFrame) return;
    // Spans left open (a caller that returned early) end with the frame.
    while (!openSpans.empty()) EndSpan();
    Record(-1);
    ring->EndFrame();
    inFrame = false;
    // Runs before recording is moved away, and for CPU times only; the events go along to waiting
    // for the GPU pass.
    Charge(recording.events, nullptr, recording.times);
    if (gpuTimers) waiting.push_back(std::move(recording));
    else finished.push_back(std::move(recording.times));
}

// Looks only among the children of the innermost open span, so the same key under another parent
// is a different span. Returns -1 when it has not been added there.
int FrameProfiler::FindSpan(const SpanKey& key) const {
    const int parent = openSpans.empty() ? -1 : openSpans.back();
    const auto& siblings = children[static_cast<size_t>(parent + 1)];
    auto found = siblings.find(key);
    return found == siblings.end() ? -1 : found->second;
}

// Registers a span under the innermost open one without opening it. Call it only after FindSpan
// gave -1: for a key already there, emplace would keep the old id while a second SpanInfo was
// added.
int FrameProfiler::AddSpan(const SpanKey& key, std::string name) {
    const int parent = openSpans.empty() ? -1 : openSpans.back();
    SpanInfo info;
    info.parent = parent;
    if (parent >= 0) {
        // This reference must not be used after the push_back below, which may move the spans.
        const SpanInfo& outer = spans[static_cast<size_t>(parent)];
        info.depth = outer.depth + 1;
        info.path = outer.path + " > " + name;
    } else {
        info.path = name;
    }
    info.name = std::move(name);
    const int id = static_cast<int>(spans.size());
    spans.push_back(std::move(info));
    children.emplace_back();
    children[static_cast<size_t>(parent + 1)].emplace(key, id);
    return id;
}

void FrameProfiler::Open(int id) {
    if (!inFrame) return;
    openSpans.push_back(id);
    Record(id);
}

void FrameProfiler::EndSpan() {
    if (!inFrame || openSpans.empty()) return;
    openSpans.pop_back();
    Record(-1);
}

void FrameProfiler::Record(int span) {
    Event event;
    event.span = span;
    event.stamp = ring->Stamp();
    event.cpu = std::chrono::steady_clock::now();
    recording.events.push_back(event);
}

// Each span gets its own time without that of the spans inside it. Say the frame starts at 0 ms, A
// opens at 1, B opens inside it at 4 and closes at 6, A closes at 10 and the frame ends at 12: A
// gets 3 + 4 = 7, B gets 2, the frame 12, and the other 3 belong to no span. Null stamps choose
// the CPU pass.
void FrameProfiler::Charge(const std::vector<Event>& events, const std::vector<uint64_t>* stamps,
                           FrameTimes& times) {
    // Replays the opens and closes: the stretch after each event belongs to
    // the span innermost at that moment, or to no span.
    std::vector<int> open;
    std::vector<int> sampleOf;  // per span id, its index in times.spans, or -1
    auto sampleFor = [&](int span) -> SpanSample& {
        if (static_cast<size_t>(span) >= sampleOf.size())
            sampleOf.resize(static_cast<size_t>(span) + 1, -1);
        int& index = sampleOf[static_cast<size_t>(span)];
        if (index < 0) {
            // The CPU pass made the list; the GPU pass finds the same spans in it.
            for (size_t i = 0; i < times.spans.size(); ++i)
                if (times.spans[i].span == span) index = static_cast<int>(i);
            if (index < 0) {
                index = static_cast<int>(times.spans.size());
                times.spans.push_back(SpanSample{span, 0.0, 0.0});
            }
        }
        // The reference holds only until another new span makes the list grow, so it is fetched
        // afresh for each event.
        return times.spans[static_cast<size_t>(index)];
    };
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& event = events[i];
        if (event.span >= 0) {
            open.push_back(event.span);
            sampleFor(event.span);  // a span that took no time still ran
        } else if (i > 0 && !open.empty()) {
            open.pop_back();
        }
        // The last event has no stretch after it, and time outside every span counts only towards
        // the frame's total.
        if (i + 1 == events.size() || open.empty()) continue;
        const Event& following = events[i + 1];
        SpanSample& sample = sampleFor(open.back());
        if (stamps) {
            // A negative stamp means the GPU time was not taken here, and it must not be used as
            // an index.
            if (event.stamp < 0 || following.stamp < 0) continue;
            const uint64_t from = (*stamps)[static_cast<size_t>(event.stamp)];
            const uint64_t to = (*stamps)[static_cast<size_t>(following.stamp)];
            // The GPU's clock runs forward; a driver that says otherwise gets 0.
            if (to > from) sample.gpuMs += static_cast<double>(to - from) * 1e-6;
        } else {
            sample.cpuMs += Milliseconds(following.cpu - event.cpu);
        }
    }
    if (events.size() < 2) return;
    if (stamps) {
        const int first = events.front().stamp;
        const int last = events.back().stamp;
        if (first >= 0 && last >= 0) {
            const uint64_t from = (*stamps)[static_cast<size_t>(first)];
            const uint64_t to = (*stamps)[static_cast<size_t>(last)];
            // The stamps are unsigned, so subtracting a later one from an earlier one would wrap
            // to a huge time.
            times.gpuMs = to > from ? static_cast<double>(to - from) * 1e-6 : 0.0;
            times.hasGpu = true;
        }
    } else {
        times.cpuMs = Milliseconds(events.back().cpu - events.front().cpu);
    }
}

void FrameProfiler::Collect() {
    uint64_t number = 0;
    // If frames 5, 6 and 7 wait and the stamps are for 7, then 5 and 6 finish without GPU times
    // and 7 is charged.
    while (ring->TakeReady(number, stamps)) {
        // Frames arrive in order; any waiting before this one were dropped already.
        while (!waiting.empty() && waiting.front().times.number != number) {
            finished.push_back(std::move(waiting.front().times));
            waiting.pop_front();
        }
        if (waiting.empty()) continue;
        PendingFrame& frame = waiting.front();
        Charge(frame.events, &stamps, frame.times);
        finished.push_back(std::move(frame.times));
        waiting.pop_front();
    }
}

std::vector<FrameTimes> FrameProfiler::TakeFinished() {
    std::vector<FrameTimes> taken;
    // The swap leaves finished empty, so each frame is handed out once.
    taken.swap(finished);
    return taken;
}

// Blocks the calling thread, polling about every millisecond, until nothing waits or the time is
// up. Frames still waiting then finish with their CPU times alone. A frame still being recorded is
// not included.
void FrameProfiler::Drain(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    Collect();
    while (!waiting.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Collect();
    }
    if (!waiting.empty())
        LOG_WARNING("%zu frames' GPU times did not arrive in %d ms", waiting.size(), timeoutMs);
    for (PendingFrame& frame : waiting) finished.push_back(std::move(frame.times));
    waiting.clear();
}
