#pragma once
// Where a frame's time goes: named spans (a clip, its shadow map, a pass's
// draws, a blur step) timed on the CPU's clock and on the GPU's, through a
// ring of timestamp queries read back only when their results have arrived,
// so that timing never stalls the pipeline. Spans nest; each one is charged
// only the time that none of its children took, so the spans of a frame never
// add up to more than the frame. Timing is on only while a profiler is
// active: the render path reaches it through ProfileSpan, which does nothing
// (and builds no name) while none is. It does not decide what to show or
// keep: finished frames are handed to whoever asks.
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class GpuTimerRing;

// One span of the frame's tree, as named the first time it ran.
struct SpanInfo {
    std::string name;  // "shadow map", "blur 3/20", a clip's or a pass's name
    std::string path;  // the names from the outermost span down, joined by " > "
    int parent = -1;   // the enclosing span's id, -1 at the top
    int depth = 0;     // 0 at the top
};

// A span's own time in one frame (the time its children took is theirs).
struct SpanSample {
    int span = 0;  // id, an index into FrameProfiler::Spans
    double gpuMs = 0.0;
    double cpuMs = 0.0;
};

// One frame, with both clocks' times in.
struct FrameTimes {
    uint64_t number = 0;
    double label = 0.0;             // what the caller gave BeginFrame, e.g. the beat
    double cpuMs = 0.0;             // from BeginFrame to EndFrame on the CPU
    double gpuMs = 0.0;             // from the frame's first timestamp to its last on the GPU
    bool hasGpu = false;            // false without timer queries: the GPU times are 0
    std::vector<SpanSample> spans;  // the spans that ran, in order of first start
};

// Identifies a span below its parent without building its name: the object
// it times (a clip, a drawable and its pass) or a static name, and a number.
struct SpanKey {
    const void* first = nullptr;
    const void* second = nullptr;
    int index = 0;
    bool operator==(const SpanKey& other) const {
        return first == other.first && second == other.second && index == other.index;
    }
};

class FrameProfiler {
public:
    // The ring's depth in frames: results older than this are dropped, never waited for.
    explicit FrameProfiler(int ringDepth = 4);
    ~FrameProfiler();  // deactivates it; needs the context current (queries are deleted)
    FrameProfiler(const FrameProfiler&) = delete;
    FrameProfiler& operator=(const FrameProfiler&) = delete;

    // The one profiler the render path reports to, or null while timing is off.
    static FrameProfiler* Active() { return active; }
    void Activate() { active = this; }
    void Deactivate();

    // Brackets one frame; label travels with its times.
    void BeginFrame(double label);
    void EndFrame();
    bool InFrame() const { return inFrame; }
    // Opens a span below the innermost open one; makeName runs only the
    // first time this key appears below that parent.
    template <typename MakeName>
    void BeginSpan(const SpanKey& key, MakeName&& makeName) {
        int id = FindSpan(key);
        if (id < 0) id = AddSpan(key, makeName());
        Open(id);
    }
    void EndSpan();

    // Frames whose GPU times have arrived since the last call, oldest first;
    // never waits. Collect polls the ring; call it once a frame or so.
    void Collect();
    std::vector<FrameTimes> TakeFinished();
    // Collects until every ended frame is in (polling, with short sleeps), at
    // most timeoutMs; for the end of a measurement, not for a frame loop.
    void Drain(int timeoutMs = 5000);
    // Frames whose GPU results were dropped because the ring was full.
    uint64_t DroppedFrames() const { return dropped; }

    const std::vector<SpanInfo>& Spans() const { return spans; }

private:
    struct Event {
        int span;   // the span opened, or -1 for a close
        int stamp;  // the GPU timestamp's index in the frame, -1 without one
        std::chrono::steady_clock::time_point cpu;
    };
    struct PendingFrame {
        FrameTimes times;
        std::vector<Event> events;
    };
    struct KeyHash {
        size_t operator()(const SpanKey& key) const;
    };

    int FindSpan(const SpanKey& key) const;
    int AddSpan(const SpanKey& key, std::string name);
    void Open(int id);
    void Record(int span);
    // Charges each stretch between two events to the span open during it.
    static void Charge(const std::vector<Event>& events, const std::vector<uint64_t>* stamps,
                       FrameTimes& times);

    static FrameProfiler* active;

    std::unique_ptr<GpuTimerRing> ring;
    bool gpuTimers;
    std::vector<SpanInfo> spans;
    // Per parent span (index parent + 1), the children by key.
    std::vector<std::unordered_map<SpanKey, int, KeyHash>> children;
    std::vector<int> openSpans;  // innermost last
    bool inFrame = false;
    uint64_t frameCount = 0;
    PendingFrame recording;
    std::deque<PendingFrame> waiting;  // ended, GPU times not in yet; oldest first
    std::vector<FrameTimes> finished;
    std::vector<uint64_t> stamps;  // scratch for the ring's results
    uint64_t dropped = 0;
};

// Times the enclosing block as one span of the active profiler, if there is
// one; with timing off it costs one test of a pointer.
class ProfileSpan {
public:
    // A span with a fixed name ("blend").
    explicit ProfileSpan(const char* name) : profiler(Timing()) {
        if (profiler)
            profiler->BeginSpan(SpanKey{name, nullptr, 0}, [name] { return std::string(name); });
    }
    // A span whose name is made the first time key appears (a clip's, a pass's).
    template <typename MakeName>
    ProfileSpan(const SpanKey& key, MakeName&& makeName) : profiler(Timing()) {
        if (profiler) profiler->BeginSpan(key, makeName);
    }
    ~ProfileSpan() {
        if (profiler) profiler->EndSpan();
    }
    ProfileSpan(const ProfileSpan&) = delete;
    ProfileSpan& operator=(const ProfileSpan&) = delete;

private:
    // The active profiler while it times a frame (work outside frames, such as
    // the loading screen, is not timed).
    static FrameProfiler* Timing() {
        FrameProfiler* current = FrameProfiler::Active();
        return current && current->InFrame() ? current : nullptr;
    }

    FrameProfiler* profiler;
};
