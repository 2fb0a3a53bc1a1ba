#pragma once
// The timeline along the bottom of the preview: a ruler with bar numbers, the
// movie's eight tracks with their clips (named, with a visible edge between
// neighbours), the loop region and the playhead, and the music's waveform
// under the tracks, all on one time axis. A click on a clip selects it; a drag
// moves it along the beat grid and between tracks, a drag of either edge trims
// it (whole beats, quarter beats with Shift, free with Alt), each drag one undo
// step through the edit session. A click elsewhere seeks; the wheel zooms about
// the pointer, the middle button pans, Home and End frame the whole movie.
// It is built with Dear ImGui between a frame's begin and end and owns no
// document state: only the view and the gesture in progress.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "preview/ClipDrag.h"
#include "preview/TimelineView.h"
#include "preview/WaveformDrawing.h"

class ClipNode;
class EditSession;
class MovieNode;
class MusicPeaks;
class Node;
class PlaybackControl;
struct EditorSelection;

struct TimelineState {
    const PlaybackControl* control = nullptr;
    const MovieNode* movie = nullptr;         // null while the production is not running
    EditSession* edits = nullptr;             // null: clips can be looked at, not edited
    EditorSelection* selection = nullptr;     // null: clicks on clips select nothing
    std::shared_ptr<const MusicPeaks> music;  // null until the music is decoded
    bool pictures = false;  // a GL context draws the overlay: the waveform may be a picture
};

// What a clip is called on the timeline: its name, else its scene's name,
// else "Clip N" with N its place among the movie's clips, from 1.
std::string ClipLabel(const ClipNode& clip, int number);

class TimelinePanel {
public:
    // Builds the panel; the beat to seek to when the empty tracks or the ruler
    // were clicked or dragged to a new place.
    std::optional<float> Build(const TimelineState& state);

    // Where things are on the screen after the last Build (tests place the pointer by them).
    const TimelineView& View() const { return view; }
    float RowTopY(int row) const;
    float RowHeight() const { return rowHeight; }
    // The top of the panel's window: other panels keep above it.
    float TopY() const { return originY - padding; }
    // The music's peak (0 to 1) of each pixel column of the axis, from its left end.
    const std::vector<float>& MusicColumns() const { return musicColumns; }

private:
    enum class Gesture { None, Seek, Pan, Clip };

    // A clip taken hold of: what it was and where the drag last put it.
    struct ClipHold {
        int id = -1;
        const Node* node = nullptr;  // to notice that a reload replaced it
        ClipGrip grip = ClipGrip::Body;
        ClipPlacement from;
        ClipPlacement shown;
        float pressedBeat = 0.0f;
        int pressedRow = 0;
    };

    void Layout(float displayWidth, float displayHeight, float movieLength);
    void HandlePointer(const TimelineState& state, std::optional<float>& seek);
    void BeginGesture(const TimelineState& state, std::optional<float>& seek);
    void DragClip(const TimelineState& state);
    void Seek(const TimelineState& state, std::optional<float>& seek);
    int RowAt(float y) const;
    // The clip under the pointer on a track row and which part of it, or null.
    const ClipNode* ClipAt(const MovieNode& movie, float x, float y, ClipGrip& grip) const;

    void DrawRuler() const;
    void DrawTracks(const TimelineState& state) const;
    void DrawMusic(const TimelineState& state);
    void DrawMarks(const TimelineState& state) const;

    TimelineView view;
    Gesture gesture = Gesture::None;
    ClipHold hold;
    float lastSeekBeat = -1.0f;  // the beat the current seek drag last sought to
    float originX = 0.0f;        // the axis area's top-left corner
    float originY = 0.0f;
    float rowHeight = 10.0f;
    float rulerHeight = 14.0f;
    float musicHeight = 20.0f;
    float padding = 0.0f;  // around the axis area, inside the window
    std::vector<float> musicColumns;
    // What musicColumns were computed for: recomputed only when one changes.
    struct MusicKey {
        const MusicPeaks* peaks = nullptr;
        float firstBeat = 0.0f, pixelsPerBeat = 0.0f, width = 0.0f, beatsPerMinute = 0.0f;
        bool operator==(const MusicKey& other) const {
            return peaks == other.peaks && firstBeat == other.firstBeat &&
                   pixelsPerBeat == other.pixelsPerBeat && width == other.width &&
                   beatsPerMinute == other.beatsPerMinute;
        }
    } musicKey;
    WaveformDrawing waveform;
};
