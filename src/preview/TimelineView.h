#pragma once
// The time axis of the timeline: which beats show across its width, and
// where on the screen a beat lies. The ruler, the clips, the playhead and the
// music lane all place themselves through it, so they line up to the pixel.
// It frames the whole movie until the author zooms or pans, and again after
// FrameWholeMovie. It reads no input.
class TimelineView {
public:
    // The axis runs over widthPx pixels from leftPx; a movie of lengthInBeats
    // stays framed whole while the view follows it.
    void Place(float leftPx, float widthPx, float lengthInBeats);

    float XOf(float beat) const { return leftPx + (beat - firstBeat) * PixelsPerBeat(); }
    float BeatAt(float x) const { return firstBeat + (x - leftPx) / PixelsPerBeat(); }
    float PixelsPerBeat() const { return widthPx / beatsShown; }
    float FirstBeat() const { return firstBeat; }
    float LastBeat() const { return firstBeat + beatsShown; }
    float LeftPx() const { return leftPx; }
    float WidthPx() const { return widthPx; }

    // Shows factor times as many beats (below 1 zooms in), the beat under x
    // staying under it.
    void ZoomAbout(float x, float factor);
    // Moves the beats shown by dx pixels (a drag to the right shows earlier beats).
    void PanByPixels(float dx);
    // Shows the whole movie, and keeps showing it as its length changes.
    void FrameWholeMovie();

private:
    void Limit();

    float leftPx = 0.0f;
    float widthPx = 1.0f;
    float lengthInBeats = 0.0f;
    float firstBeat = 0.0f;
    float beatsShown = 1.0f;
    bool framingMovie = true;
};
