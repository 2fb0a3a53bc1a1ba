#pragma once
// Where a clip lands when the timeline drags it: moved along the beat grid
// and between tracks, or trimmed at either edge, snapped to whole beats, to
// quarter beats or not at all. Plain arithmetic on a clip's placement; it
// reads no input and edits nothing (the timeline panel does both).
#include "preview/BeatGrid.h"
#include "scene/ClipTracks.h"

// The shortest clip a trim leaves: one grid step; free trims a sixteenth of a beat.
float ShortestLength(SnapMode mode);

// What part of a clip the pointer took hold of.
enum class ClipGrip { Body, StartEdge, EndEdge };

struct ClipPlacement {
    float start = 0.0f;   // "Start time", beats
    float length = 0.0f;  // "Clip Length", beats
    float track = 0.0f;   // "Track" as the document holds it (2.9 shows on track 2)

    // The track row it shows on, as the movie sorts it.
    int Row() const;
    bool operator==(const ClipPlacement& other) const {
        return start == other.start && length == other.length && track == other.track;
    }
};

// The placement of a clip taken at grip and dragged by beatDelta beats and
// rowDelta track rows from where it was (from). A move snaps the new start
// and keeps the length; a trim snaps the edge it holds and keeps the other
// one, never leaving less than ShortestLength (a clip already shorter keeps
// its length). Starts never go below beat 0 and rows stay within the tracks;
// a drag back to its first row gives the clip its own "Track" value again.
ClipPlacement DragClip(const ClipPlacement& from, ClipGrip grip, float beatDelta, int rowDelta,
                       SnapMode mode);
