#pragma once
// Timestamps taken on the GPU's clock (GL_TIMESTAMP queries), grouped by the
// frame that took them, in a ring a few frames deep. A frame's timestamps are
// read back only once the driver reports every one of them available, so
// reading never waits for the GPU; a frame still pending when its slot comes
// round again is dropped rather than waited for. It knows nothing of what the
// timestamps mark: that is the frame profiler's business.
#include <cstdint>
#include <vector>

class GpuTimerRing {
public:
    static constexpr int DefaultDepth = 4;

    explicit GpuTimerRing(int depth = DefaultDepth);
    ~GpuTimerRing();  // deletes every query made; needs the context current
    GpuTimerRing(const GpuTimerRing&) = delete;
    GpuTimerRing& operator=(const GpuTimerRing&) = delete;

    // Whether the driver offers timestamp queries; without them Stamp does nothing.
    static bool Supported();

    // Starts a frame's timestamps in the next slot of the ring. Returns false
    // when that slot still held a frame whose results had not arrived: that
    // frame is dropped (its frame number in dropped).
    bool BeginFrame(uint64_t frameNumber, uint64_t* dropped = nullptr);
    // Takes a timestamp now in the current frame; its index in the frame.
    int Stamp();
    void EndFrame();

    // The oldest frame whose timestamps have all arrived, if any: its number
    // and its timestamps in nanoseconds, in the order taken. Never waits.
    bool TakeReady(uint64_t& frameNumber, std::vector<uint64_t>& nanoseconds);
    // Frames ended but not yet taken or dropped.
    int PendingFrames() const;

private:
    struct Slot {
        std::vector<unsigned> queries;  // made on demand, kept for reuse
        int used = 0;
        uint64_t frameNumber = 0;
        bool pending = false;  // ended, results not taken yet
    };
    bool Available(const Slot& slot) const;

    std::vector<Slot> slots;
    int current = -1;  // the slot of the frame being recorded, -1 between frames
    int next = 0;      // the slot the next frame takes
    bool supported;
};
