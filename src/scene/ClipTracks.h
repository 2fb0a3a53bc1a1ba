#pragma once
// The movie's track lists, derived from its "clips" slot: each list holds the
// clips of one track in ascending order of start time, clips with equal starts
// in the slot's order, a start that is not a number last. A load or a frame may
// bring many messages that invalidate the lists; they are rebuilt once, when
// next read, not once per message. The lists do not watch the clips: the
// movie marks them stale when a clip or the slot changes.
#include <array>
#include <cstddef>
#include <vector>

#include "graph/TypedSlot.h"

class ClipNode;

class ClipTracks {
public:
    static constexpr int Count = 8;
    using List = std::vector<ClipNode*>;

    explicit ClipTracks(const TypedSlot<ClipType, ClipNode>& clips) : clips(clips) {}
    ClipTracks(const ClipTracks&) = delete;
    ClipTracks& operator=(const ClipTracks&) = delete;

    void MarkStale() { stale = true; }
    // Sorts the clips into their tracks now, stale or not.
    void Rebuild() const;

    // Reading the lists rebuilds them first when they are stale.
    const List& operator[](size_t track) const {
        Refresh();
        return lists[track];
    }
    std::array<List, Count>::const_iterator begin() const {
        Refresh();
        return lists.begin();
    }
    std::array<List, Count>::const_iterator end() const {
        Refresh();
        return lists.end();
    }
    static constexpr size_t size() { return Count; }

    // The first place in a track's list from which a clip can still be active at
    // time: every clip before it ends at or before time (by the values read at
    // the last rebuild). Walking from there finds what a walk from the start
    // finds, without passing the clips that ended long ago.
    size_t FirstUnfinished(size_t track, float time) const;

private:
    struct SortEntry {
        float start;
        size_t order;  // position in the slot: equal starts keep it
        ClipNode* clip;
    };

    void Refresh() const {
        if (stale) Rebuild();
    }

    const TypedSlot<ClipType, ClipNode>& clips;
    mutable std::array<List, Count> lists;  // made once, never resized
    // Per list, the latest end (start + length) among the clips up to each place;
    // an end that is not a number counts for nothing.
    mutable std::array<std::vector<float>, Count> reaches;
    // Kept from one rebuild to the next, so that a large movie does not
    // allocate and free its sorting room each time.
    mutable std::vector<SortEntry> byStart;
    mutable bool stale = false;
};
