/*
 * Lays the panel out, handles the pointer and then draws, in that order each frame, so a zoom or
 * pan shows at once. One invisible button covers the ruler, the rows and the music lane; a press
 * on it picks a gesture (seek, pan or clip drag) that lasts until release. A seek is only returned
 * to the caller, while a clip drag goes into the document through the edit history. Layout has to
 * run first, since the row positions and the view's conversions between beats and pixels rest on
 * it.
 */
#include "preview/TimelinePanel.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "edit/EditSession.h"
#include "edit/EditValue.h"
#include "edit/ValueEdits.h"
#include "preview/EditorSelection.h"
#include "preview/MusicPeaks.h"
#include "preview/PlaybackControl.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "scene/SceneNode.h"

namespace {

constexpr float Padding = 8.0f;
constexpr float RowGap = 1.0f;
constexpr float RulerHeight = 14.0f;
constexpr float EdgeGripPx = 4.0f;       // how near an edge the pointer trims
constexpr float LabelSpacingPx = 36.0f;  // bar numbers at least this far apart
constexpr float ZoomPerWheelStep = 0.85f;
constexpr int BeatsPerBar = 4;
constexpr ImGuiWindowFlags PanelFlags =
    ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
    ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse;

const ImU32 TrackColor = IM_COL32(40, 40, 40, 200);
const ImU32 ClipColor = IM_COL32(90, 150, 220, 220);
const ImU32 SelectedClipColor = IM_COL32(130, 190, 255, 240);
const ImU32 ClipEdgeColor = IM_COL32(15, 25, 40, 255);
const ImU32 SelectedOutlineColor = IM_COL32(255, 255, 255, 255);
const ImU32 ClipTextColor = IM_COL32(10, 15, 25, 255);
const ImU32 RulerColor = IM_COL32(25, 25, 25, 220);
const ImU32 RulerTextColor = IM_COL32(220, 220, 220, 255);
const ImU32 BarLineColor = IM_COL32(255, 255, 255, 60);
const ImU32 BeatLineColor = IM_COL32(255, 255, 255, 22);
const ImU32 MusicColor = IM_COL32(30, 30, 30, 200);
const ImU32 WaveColor = IM_COL32(120, 210, 140, 255);
const ImU32 LoopColor = IM_COL32(230, 200, 60, 70);
const ImU32 PlayheadColor = IM_COL32(255, 80, 60, 255);

ClipPlacement PlacementOf(const ClipNode& clip) {
    return {clip.startTime.Value(), clip.clipLength.Value(), clip.track.Value()};
}

// The document id of clip, or null when the session's document does not hold it.
const int32_t* ClipId(const EditSession* edits, const Node* clip) {
    // Callers take null to mean that the clip cannot be edited: a press on it seeks instead of
    // dragging, and it is not drawn as selected.
    if (!clip || !edits || !edits->HasDocument()) return nullptr;
    return edits->Model().IdOf(clip);
}

// The number of bars between labelled bar lines: 1, 2, 4, 8, ...
int BarsPerLabel(float pixelsPerBar) {
    // Doubles until the labels have room: at 10 pixels a bar, 10 and 20 are too narrow, so every
    // fourth bar is labelled. The upper bound ends the loop when a bar has no width at all.
    int bars = 1;
    while (bars * pixelsPerBar < LabelSpacingPx && bars < (1 << 20)) bars *= 2;
    return bars;
}

}  // namespace

std::string ClipLabel(const ClipNode& clip, int number) {
    // The clip's own name wins over its scene's; the number is used only when both are empty or
    // there is no scene.
    if (!clip.GetName().empty()) return clip.GetName();
    if (const SceneNode* scene = clip.scene.Get(); scene && !scene->GetName().empty())
        return scene->GetName();
    return "Clip " + std::to_string(number);
}

float TimelinePanel::RowTopY(int row) const {
    // With rows of 16 pixels the step is 17, so row 2 starts 48 below originY (14 for the ruler,
    // 34 for two rows). Passing TrackCount gives the y just under the last row's gap, where the
    // callers place the music.
    return originY + rulerHeight + static_cast<float>(row) * (rowHeight + RowGap);
}

int TimelinePanel::RowAt(float y) const {
    // Rounding down rather than towards zero gives -1 just above the first row, not 0. The result
    // is not limited to existing rows, and the gap under a row counts as part of it, so ClipAt
    // checks both itself.
    return static_cast<int>(std::floor((y - RowTopY(0)) / (rowHeight + RowGap)));
}

void TimelinePanel::Layout(float displayWidth, float displayHeight, float movieLength) {
    // Rows grow with the window, within what stays readable and out of the way.
    rowHeight = std::clamp(std::floor(displayHeight / 45.0f), 10.0f, 16.0f);
    rulerHeight = RulerHeight;
    musicHeight = 2.0f * rowHeight;
    const float height = rulerHeight + MovieNode::TrackCount * (rowHeight + RowGap) + RowGap +
                         musicHeight + 2.0f * Padding;
    padding = Padding;
    originX = Padding;
    originY = displayHeight - height + Padding;
    // The width stays at least one pixel, even in a window narrower than its padding.
    view.Place(originX, std::max(displayWidth - 2.0f * Padding, 1.0f), movieLength);
}

std::optional<float> TimelinePanel::Build(const TimelineState& state) {
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The control must be set. The movie, edits, selection and music may be null, and each use
    // below allows for that.
    const PlaybackControl& control = *state.control;
    Layout(display.x, display.y, control.LengthInBeats());
    // Undoes Layout's sum: originY is the display height minus the panel's height plus the
    // padding, so this is the panel's full height again.
    const float height = display.y - originY + Padding;
    ImGui::SetNextWindowPos(ImVec2(0.0f, originY - Padding));
    ImGui::SetNextWindowSize(ImVec2(display.x, height));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(Padding, Padding));
    // The ruler, the rows and the lane are backgrounds of their own: a window
    // background under them would blend every pixel of the panel once more,
    // which the software renderer pays for in each frame.
    ImGui::Begin("Timeline", nullptr, PanelFlags | ImGuiWindowFlags_NoBackground);
    ImGui::SetCursorScreenPos(ImVec2(originX, originY));
    ImGui::InvisibleButton("timeline", ImVec2(view.WidthPx(), height - 2.0f * Padding),
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
    std::optional<float> seek;
    // Must directly follow the button, because its hovered, activated and active tests ask about
    // the last item.
    HandlePointer(state, seek);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    // Clips and lines may start or end outside the visible beats; this cuts them off at the
    // panel's inner edge.
    draw->PushClipRect(ImVec2(originX, originY),
                       ImVec2(originX + view.WidthPx(), originY + height - 2.0f * Padding), true);
    // Later calls paint over earlier ones: the bar lines lie under the tracks and clips, the
    // loop's tint and the playhead over everything.
    DrawRuler();
    DrawTracks(state);
    DrawMusic(state);
    DrawMarks(state);
    draw->PopClipRect();
    ImGui::End();
    ImGui::PopStyleVar();
    return seek;
}

void TimelinePanel::HandlePointer(const TimelineState& state, std::optional<float>& seek) {
    const ImGuiIO& io = ImGui::GetIO();
    // Home and End belong to a text field while one is being typed in.
    if (!io.WantTextInput && (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Home), false) ||
                              ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_End), false)))
        view.FrameWholeMovie();
    if (ImGui::IsItemHovered() && io.MouseWheel != 0.0f)
        view.ZoomAbout(io.MousePos.x, std::pow(ZoomPerWheelStep, io.MouseWheel));

    // Runs before the switch, so a press acts in its own frame. For a seek the switch then calls
    // Seek again, which finds the same beat and leaves the result as it is.
    if (ImGui::IsItemActivated()) BeginGesture(state, seek);
    if (!ImGui::IsItemActive()) {
        // A clip let go ends the drag's undo step.
        if (gesture == Gesture::Clip && state.edits) state.edits->History().EndGesture();
        gesture = Gesture::None;
        return;
    }
    switch (gesture) {
        case Gesture::Seek: Seek(state, seek); break;
        case Gesture::Pan: view.PanByPixels(io.MouseDelta.x); break;
        case Gesture::Clip: DragClip(state); break;
        default: break;
    }
}

void TimelinePanel::BeginGesture(const TimelineState& state, std::optional<float>& seek) {
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The middle button pans wherever it is pressed, so it is tested before looking for a clip.
    if (ImGui::IsMouseClicked(ImGuiMouseButton_Middle)) {
        gesture = Gesture::Pan;
        return;
    }
    ClipGrip grip = ClipGrip::Body;
    const ClipNode* clip = state.movie ? ClipAt(*state.movie, mouse.x, mouse.y, grip) : nullptr;
    const int32_t* id = ClipId(state.edits, clip);
    if (!id) {
        // Empty track space, the ruler, the music, or a clip the document does not know.
        gesture = Gesture::Seek;
        // Outside the range a seek is clamped to, so the first one of a press is reported even at
        // the beat of the previous press.
        lastSeekBeat = -1.0f;
        Seek(state, seek);
        return;
    }
    if (state.selection) state.selection->SelectNode(*id);
    gesture = Gesture::Clip;
    // The drag is a gesture of its own, whatever another panel held.
    state.edits->History().EndGesture();
    state.edits->History().BeginGesture();
    hold = ClipHold();
    hold.id = *id;
    hold.node = clip;
    hold.grip = grip;
    // The drag keeps measuring from where the clip was at the press, not from the last step, so
    // snapping errors do not add up; shown is the placement applied last.
    hold.from = hold.shown = PlacementOf(*clip);
    // Remembering the pressed beat and row lets the clip move by the pointer's travel instead of
    // jumping to the pointer.
    hold.pressedBeat = view.BeatAt(mouse.x);
    hold.pressedRow = RowAt(mouse.y);
}

void TimelinePanel::Seek(const TimelineState& state, std::optional<float>& seek) {
    const float length = state.control->LengthInBeats();
    // An empty movie has nowhere to seek, and clamp needs a lower bound no greater than the upper.
    if (length <= 0.0f) return;
    const float beat = std::clamp(view.BeatAt(ImGui::GetIO().MousePos.x), 0.0f, length);
    // Holding the button still is not a new seek each frame.
    if (std::fabs(beat - lastSeekBeat) > 0.001f) {
        seek = beat;
        lastSeekBeat = beat;
    }
}

void TimelinePanel::DragClip(const TimelineState& state) {
    // The held pointer is only compared here, not followed: if the id now finds another node or
    // none, the clip from the press is no longer the document's.
    if (!state.edits || state.edits->Find(hold.id) != hold.node) {
        gesture = Gesture::None;  // the document was loaded anew under the drag
        return;
    }
    const ImGuiIO& io = ImGui::GetIO();
    const ClipPlacement to =
        ::DragClip(hold.from, hold.grip, view.BeatAt(io.MousePos.x) - hold.pressedBeat,
                   RowAt(io.MousePos.y) - hold.pressedRow, SnapModeFor(io.KeyShift, io.KeyAlt));
    // Between two snap positions the placement stays the same, and no edit is made.
    if (to == hold.shown) return;
    hold.shown = to;

    // One gesture: each slot's edits of the whole drag merge into one.
    EditHistory& history = state.edits->History();
    // All three slots are written whenever the placement changes, even if only one of them
    // differs.
    const std::pair<const char*, float> slots[] = {
        {"Start time", to.start}, {"Clip Length", to.length}, {"Track", to.track}};
    for (const auto& [slot, value] : slots) {
        std::string error;  // a clip always has these float slots
        history.ApplyInGesture(ValueEdits::SetSlotDefault(state.edits->Model(), hold.id, slot,
                                                          EditValue(value), error));
    }
}

const ClipNode* TimelinePanel::ClipAt(const MovieNode& movie, float x, float y,
                                      ClipGrip& grip) const {
    const int row = RowAt(y);
    // Refuses the ruler, the music lane and the gap below a row.
    if (row < 0 || row >= MovieNode::TrackCount || y >= RowTopY(row) + rowHeight) return nullptr;
    const ClipNode* found = nullptr;
    // Clips drawn later lie on top: the last one under the pointer is the one seen.
    for (const ClipNode* clip : movie.tracks[static_cast<size_t>(row)]) {
        const float left = view.XOf(clip->startTime.Value());
        // The same minimum of one pixel as in DrawTracks, so a very short clip can be hit where it
        // is seen.
        const float right =
            std::max(view.XOf(clip->startTime.Value() + clip->clipLength.Value()), left + 1.0f);
        // The right edge is excluded, so of two clips that touch only the later one owns the
        // shared edge.
        if (x < left || x >= right) continue;
        found = clip;
        // A narrow clip keeps its middle third for moving.
        const float edge = std::min(EdgeGripPx, (right - left) / 3.0f);
        grip = x < left + edge ? ClipGrip::StartEdge
                               : (x >= right - edge ? ClipGrip::EndEdge : ClipGrip::Body);
    }
    return found;
}

void TimelinePanel::DrawRuler() const {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float left = view.LeftPx(), right = left + view.WidthPx();
    draw->AddRectFilled(ImVec2(left, originY), ImVec2(right, originY + rulerHeight), RulerColor);
    const float tracksBottom = RowTopY(MovieNode::TrackCount);
    const float pixelsPerBeat = view.PixelsPerBeat();
    // Rounded outwards, so that beats cut by the panel's edges are included.
    const int firstBeat = static_cast<int>(std::floor(view.FirstBeat()));
    const int lastBeat = static_cast<int>(std::ceil(view.LastBeat()));
    const int barsPerLabel = BarsPerLabel(pixelsPerBeat * BeatsPerBar);
    // Below 6 pixels a beat only the bar lines are drawn, as beat lines would crowd together.
    const bool beatsShown = pixelsPerBeat >= 6.0f;
    ImFont* font = ImGui::GetFont();
    const float fontSize = std::min(ImGui::GetFontSize(), rulerHeight - 1.0f);
    for (int beat = std::max(firstBeat, 0); beat <= lastBeat; ++beat) {
        const bool barStart = beat % BeatsPerBar == 0;
        if (!barStart && !beatsShown) continue;
        const float x = view.XOf(static_cast<float>(beat));
        draw->AddLine(ImVec2(x, originY + (barStart ? 0.0f : rulerHeight * 0.6f)),
                      ImVec2(x, tracksBottom), barStart ? BarLineColor : BeatLineColor);
        const int bar = beat / BeatsPerBar;
        if (barStart && bar % barsPerLabel == 0) {
            // Bars count from 1: beat 8 starts bar 3. With four bars to a label the numbers run 1,
            // 5, 9.
            const std::string number = std::to_string(bar + 1);
            draw->AddText(font, fontSize, ImVec2(x + 2.0f, originY), RulerTextColor,
                          number.c_str());
        }
    }
}

void TimelinePanel::DrawTracks(const TimelineState& state) const {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float left = view.LeftPx(), right = left + view.WidthPx();
    // A clip's number is its place in the movie's list, starting at 1. The loop below goes row by
    // row and cannot know it, so it is looked up here.
    std::unordered_map<const Node*, int> numbers;
    if (state.movie)
        for (size_t i = 0; i < state.movie->clips.Count(); ++i)
            numbers.emplace(state.movie->clips.GetAt(i), static_cast<int>(i) + 1);
    const int selected = state.selection ? state.selection->nodeId : EditorSelection::None;
    ImFont* font = ImGui::GetFont();
    const float fontSize = std::min(ImGui::GetFontSize(), rowHeight - 1.0f);
    for (int row = 0; row < MovieNode::TrackCount; ++row) {
        const float top = RowTopY(row), bottom = top + rowHeight;
        draw->AddRectFilled(ImVec2(left, top), ImVec2(right, bottom), TrackColor);
        if (!state.movie) continue;
        for (const ClipNode* clip : state.movie->tracks[static_cast<size_t>(row)]) {
            const float start = clip->startTime.Value();
            const float x0 = view.XOf(start);
            const float x1 = std::max(view.XOf(start + clip->clipLength.Value()), x0 + 1.0f);
            if (x1 < left || x0 > right) continue;
            const int32_t* id = ClipId(state.edits, clip);
            // The id is tested for null first: a clip the document does not hold is never the
            // selected one.
            const bool isSelected = id && *id == selected;
            draw->AddRectFilled(ImVec2(x0, top), ImVec2(x1, bottom),
                                isSelected ? SelectedClipColor : ClipColor);
            // A dark frame on every clip: neighbours that touch show a seam.
            draw->AddRect(ImVec2(x0, top), ImVec2(x1, bottom), ClipEdgeColor);
            if (x1 - x0 > 6.0f) {
                auto number = numbers.find(clip);
                const std::string label =
                    ClipLabel(*clip, number == numbers.end() ? 0 : number->second);
                // The label starts at the visible part of the clip, so a long clip scrolled off to
                // the left keeps its name in sight, and this rectangle cuts the text at the clip's
                // end.
                const ImVec4 textClip(std::max(x0, left) + 1.0f, top, std::min(x1, right) - 1.0f,
                                      bottom);
                draw->AddText(
                    font, fontSize,
                    ImVec2(std::max(x0, left) + 3.0f, top + (rowHeight - fontSize) * 0.5f),
                    ClipTextColor, label.c_str(), nullptr, 0.0f, &textClip);
            }
            if (isSelected)
                draw->AddRect(ImVec2(x0 - 1.0f, top - 1.0f), ImVec2(x1 + 1.0f, bottom + 1.0f),
                              SelectedOutlineColor, 0.0f, 0, 2.0f);
        }
    }
}

void TimelinePanel::DrawMusic(const TimelineState& state) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float left = view.LeftPx(), width = view.WidthPx();
    const float top = RowTopY(MovieNode::TrackCount) + RowGap;
    draw->AddRectFilled(ImVec2(left, top), ImVec2(left + width, top + musicHeight), MusicColor);
    const float beatsPerMinute = state.control->BeatsPerMinute();
    // Holds what the columns are computed from, so the peaks are asked for again only after a
    // zoom, a pan, a resize, or a change of music or tempo.
    const MusicKey key{state.music.get(), view.FirstBeat(), view.PixelsPerBeat(), width,
                       beatsPerMinute};
    if (!(key == musicKey)) {
        musicKey = key;
        // One column per pixel: the loudest moment between its left and right edge.
        const size_t columns = static_cast<size_t>(std::max(width, 0.0f));
        // Without music or a tempo there are no columns. The loop then does not run, so neither
        // the null music nor the division by a zero tempo is used.
        musicColumns.assign(state.music && beatsPerMinute > 0.0f ? columns : 0, 0.0f);
        const double secondsPerBeat = 60.0 / beatsPerMinute;
        for (size_t column = 0; column < musicColumns.size(); ++column) {
            const float x = left + static_cast<float>(column);
            // The view works in beats, the music in seconds: at 120 beats a minute beat 8 is
            // second 4. Neighbouring columns share an edge, so no short peak falls between them.
            musicColumns[column] = state.music->PeakBetween(view.BeatAt(x) * secondsPerBeat,
                                                            view.BeatAt(x + 1.0f) * secondsPerBeat);
        }
    }
    waveform.Draw(*draw, musicColumns, left, top, musicHeight, WaveColor, state.pictures);
}

void TimelinePanel::DrawMarks(const TimelineState& state) const {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const PlaybackControl& control = *state.control;
    const float top = originY;
    // The same sum that DrawMusic uses for its lane, so the marks reach down to the lane's lower
    // edge.
    const float bottom = RowTopY(MovieNode::TrackCount) + RowGap + musicHeight;
    const LoopRegion& loop = control.Loop();
    if (loop.Active())
        draw->AddRectFilled(ImVec2(view.XOf(loop.startInBeats), top),
                            ImVec2(view.XOf(loop.endInBeats), bottom), LoopColor);
    const float playhead = view.XOf(control.TimeInBeats());
    draw->AddLine(ImVec2(playhead, top), ImVec2(playhead, bottom), PlayheadColor, 2.0f);
}
