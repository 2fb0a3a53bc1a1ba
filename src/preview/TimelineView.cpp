#include "preview/TimelineView.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float FewestBeatsShown = 1.0f;
constexpr float MostMoviesShown = 4.0f;  // zoomed out at most to four movie lengths

}  // namespace

void TimelineView::Place(float left, float width, float length) {
    leftPx = left;
    widthPx = std::max(width, 1.0f);
    lengthInBeats = std::isfinite(length) ? std::max(length, 0.0f) : 0.0f;
    if (framingMovie) {
        firstBeat = 0.0f;
        beatsShown = std::max(lengthInBeats, FewestBeatsShown);
    }
    Limit();
}

void TimelineView::ZoomAbout(float x, float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) return;
    const float anchor = BeatAt(x);
    beatsShown *= factor;
    framingMovie = false;
    Limit();
    firstBeat = anchor - (x - leftPx) / PixelsPerBeat();
    Limit();
}

void TimelineView::PanByPixels(float dx) {
    firstBeat -= dx / PixelsPerBeat();
    framingMovie = false;
    Limit();
}

void TimelineView::FrameWholeMovie() {
    framingMovie = true;
    Place(leftPx, widthPx, lengthInBeats);
}

void TimelineView::Limit() {
    const float movie = std::max(lengthInBeats, FewestBeatsShown);
    beatsShown = std::clamp(beatsShown, FewestBeatsShown, movie * MostMoviesShown);
    // Some of the movie always shows: half the view may lie before its start or after its end.
    firstBeat = std::clamp(firstBeat, -0.5f * beatsShown, movie - 0.5f * beatsShown);
}
