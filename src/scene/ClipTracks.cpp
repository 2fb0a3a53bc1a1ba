#include "scene/ClipTracks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "scene/ClipNode.h"

void ClipTracks::Rebuild() const {
    // Cleared first: reading a clip's values may evaluate nodes whose messages
    // mark the lists stale again, and then the next read rebuilds them anew.
    stale = false;
    for (List& list : lists) list.clear();
    for (size_t i = 0; i < clips.Count(); ++i)
        if (ClipNode* clip = clips.GetAt(i)) lists[clip->TrackIndex(Count)].push_back(clip);

    // Each start is read once; the position breaks ties, so the order is total
    // and the sort needs no room of its own.
    for (List& list : lists) {
        byStart.clear();
        for (size_t i = 0; i < list.size(); ++i)
            byStart.push_back({list[i]->startTime.Value(), i, list[i]});
        std::sort(byStart.begin(), byStart.end(), [](const SortEntry& a, const SortEntry& b) {
            const bool aNaN = std::isnan(a.start), bNaN = std::isnan(b.start);
            if (aNaN != bNaN) return bNaN;
            if (!aNaN && a.start != b.start) return a.start < b.start;
            return a.order < b.order;
        });
        for (size_t i = 0; i < list.size(); ++i) list[i] = byStart[i].clip;
    }
    for (size_t track = 0; track < Count; ++track) {
        std::vector<float>& reach = reaches[track];
        reach.clear();
        float latest = -std::numeric_limits<float>::infinity();
        for (ClipNode* clip : lists[track]) {
            const float end = clip->startTime.Value() + clip->clipLength.Value();
            if (end > latest) latest = end;
            reach.push_back(latest);
        }
    }
}

size_t ClipTracks::FirstUnfinished(size_t track, float time) const {
    Refresh();
    const std::vector<float>& reach = reaches[track];
    return static_cast<size_t>(std::upper_bound(reach.begin(), reach.end(), time) - reach.begin());
}
