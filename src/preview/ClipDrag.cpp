/*
 * Computes a clip's placement from the one it had when grabbed plus the whole drag so far, so
 * rounding does not build up from frame to frame.
 */
#include "preview/ClipDrag.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float FreeShortestLength = 1.0f / 16.0f;

}  // namespace

float ShortestLength(SnapMode mode) {
    return mode == SnapMode::Free ? FreeShortestLength : GridStep(mode);
}

int ClipPlacement::Row() const {
    // As the movie sorts clips into tracks: truncated, then clamped.
    const int last = ClipTracks::Count - 1;
    // Negated so that NaN also lands on row 0 and never reaches the cast.
    if (!(track > 0.0f)) return 0;
    return track >= static_cast<float>(last) ? last : static_cast<int>(track);
}

ClipPlacement DragClip(const ClipPlacement& from, ClipGrip grip, float beatDelta, int rowDelta,
                       SnapMode mode) {
    ClipPlacement to = from;
    const float end = from.start + from.length;
    const float shortest = std::min(ShortestLength(mode), std::max(from.length, 0.0f));
    switch (grip) {
        case ClipGrip::Body: {
            to.start = std::max(SnapBeat(from.start + beatDelta, mode), 0.0f);
            // Without a row change "Track" keeps its fraction: 2.9 stays 2.9.
            if (rowDelta != 0)
                to.track =
                    static_cast<float>(std::clamp(from.Row() + rowDelta, 0, ClipTracks::Count - 1));
            break;
        }
        case ClipGrip::StartEdge: {
            const float start = SnapBeat(from.start + beatDelta, mode);
            // Start 4, length 4, dragged 10 whole beats: 14 is held at 8 - 1 = 7, leaving length
            // 1.
            to.start = std::max(std::min(start, end - shortest), 0.0f);
            // A clip ending before its shortest length from beat 0 cannot be trimmed there.
            if (end - to.start < shortest) to.start = from.start;
            to.length = end - to.start;
            break;
        }
        case ClipGrip::EndEdge: {
            const float newEnd = SnapBeat(end + beatDelta, mode);
            to.length = std::max(newEnd - from.start, shortest);
            break;
        }
    }
    return to;
}
