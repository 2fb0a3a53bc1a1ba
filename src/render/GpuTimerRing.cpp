/*
 * Records GPU timestamps frame by frame in a ring of slots and hands them back once a whole
 * frame's results are in. BeginFrame claims the next slot, Stamp adds queries to it, EndFrame
 * marks it pending, and TakeReady empties the oldest pending one. Query names stay with their slot
 * and are reused on the next lap.
 */
#include "render/GpuTimerRing.h"

#include <epoxy/gl.h>

GpuTimerRing::GpuTimerRing(int depth) : slots(depth > 0 ? depth : 1), supported(Supported()) {}

GpuTimerRing::~GpuTimerRing() {
    for (Slot& slot : slots)
        if (!slot.queries.empty())
            glDeleteQueries(static_cast<GLsizei>(slot.queries.size()), slot.queries.data());
}

bool GpuTimerRing::Supported() {
    return epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_timer_query");
}

// A slot still pending is overwritten and its frame reported as dropped. With depth 4 and frames 0
// to 3 unread, frame 4 takes slot 0 and reports frame 0.
bool GpuTimerRing::BeginFrame(uint64_t frameNumber, uint64_t* dropped) {
    Slot& slot = slots[static_cast<size_t>(next)];
    const bool kept = !slot.pending;
    if (!kept && dropped) *dropped = slot.frameNumber;
    slot.pending = false;
    slot.used = 0;
    slot.frameNumber = frameNumber;
    current = next;
    next = (next + 1) % static_cast<int>(slots.size());
    return kept;
}

int GpuTimerRing::Stamp() {
    if (current < 0 || !supported) return -1;
    Slot& slot = slots[static_cast<size_t>(current)];
    if (slot.used == static_cast<int>(slot.queries.size())) {
        // Grown in steps, so a frame with many spans soon stops making queries.
        const size_t added = slot.queries.empty() ? 32 : slot.queries.size();
        // The size goes 0, 32, 64, 128, so the 33rd stamp adds 32 names behind those in use.
        slot.queries.resize(slot.queries.size() + added);
        glGenQueries(static_cast<GLsizei>(added), slot.queries.data() + slot.used);
    }
    glQueryCounter(slot.queries[static_cast<size_t>(slot.used)], GL_TIMESTAMP);
    return slot.used++;
}

void GpuTimerRing::EndFrame() {
    if (current < 0) return;
    slots[static_cast<size_t>(current)].pending = true;
    current = -1;
}

// A slot without stamps counts as available at once, so a frame timed without timer queries still
// comes back, with an empty list.
bool GpuTimerRing::Available(const Slot& slot) const {
    // Asked of every query, in order: a later result being there says nothing
    // certain about an earlier one.
    for (int i = 0; i < slot.used; ++i) {
        GLuint available = GL_FALSE;
        glGetQueryObjectuiv(slot.queries[static_cast<size_t>(i)], GL_QUERY_RESULT_AVAILABLE,
                            &available);
        if (available != GL_TRUE) return false;
    }
    return true;
}

bool GpuTimerRing::TakeReady(uint64_t& frameNumber, std::vector<uint64_t>& nanoseconds) {
    // The oldest pending frame: the ring's slots after the next one to be taken, in order.
    const int depth = static_cast<int>(slots.size());
    // Starts at the slot to be reused next, which holds the oldest frame: with depth 4 and next at
    // 2, the order is 2, 3, 0, 1. A frame still being recorded is not pending and is skipped.
    for (int offset = 0; offset < depth; ++offset) {
        Slot& slot = slots[static_cast<size_t>((next + offset) % depth)];
        if (!slot.pending) continue;
        if (!Available(slot)) return false;  // later frames finish later still
        nanoseconds.resize(static_cast<size_t>(slot.used));
        for (int i = 0; i < slot.used; ++i) {
            GLuint64 value = 0;
            // Reading a result makes OpenGL wait until it exists, so this comes only after
            // Available has passed the whole slot.
            glGetQueryObjectui64v(slot.queries[static_cast<size_t>(i)], GL_QUERY_RESULT, &value);
            nanoseconds[static_cast<size_t>(i)] = value;
        }
        frameNumber = slot.frameNumber;
        slot.pending = false;
        return true;
    }
    return false;
}

int GpuTimerRing::PendingFrames() const {
    int pending = 0;
    for (const Slot& slot : slots) pending += slot.pending ? 1 : 0;
    return pending;
}
