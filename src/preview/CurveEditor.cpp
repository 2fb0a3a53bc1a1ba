/*
 * Draws a spline's curves and keys in an ImGui window and turns pointer and keyboard input into
 * key edits. Each Build finds the spline again by its id, then shows the selected key's flags, the
 * canvas and the key commands in that order. The canvas samples the curves, fits the value range
 * to the samples and only then lets DragKey map the pointer through that range. Edits go through
 * SplineKeyEdits and panelEdits, and keys are found again by their exact time, since an index may
 * not outlast an edit. The view range and the samples stay between frames, so KeyPlace can answer
 * after Build.
 */
#include "preview/CurveEditor.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "animation/FloatSplineNode.h"
#include "document/DocumentEnums.h"
#include "graph/Slot.h"
#include "platform/ImGuiLayer.h"
#include "preview/BeatGrid.h"
#include "preview/ThinnedPolyline.h"

namespace {

constexpr float KeyRadius = 4.0f;
constexpr float KeyGrabRadius = 7.0f;  // pixels around a key that grab it
constexpr float PixelsPerSample = 2.0f;
constexpr float CurveThickness = 1.5f;
constexpr float CurveTolerancePx = 0.25f;  // how far a drawn curve may stray from its samples
constexpr float WheelZoom = 0.85f;         // the part of the beats one notch of the wheel keeps
constexpr float MinimumBeats = 0.25f;
constexpr float CanvasHeight = 150.0f;

const ImU32 ComponentColors[SplineComponentCount] = {
    IM_COL32(110, 190, 255, 255), IM_COL32(150, 230, 120, 255), IM_COL32(240, 160, 80, 255),
    IM_COL32(230, 110, 200, 255), IM_COL32(200, 200, 90, 255)};
const ImU32 TotalColor = IM_COL32(240, 240, 240, 200);
const ImU32 BackgroundColor = IM_COL32(20, 20, 24, 220);
const ImU32 BeatLineColor = IM_COL32(255, 255, 255, 20);
const ImU32 BarLineColor = IM_COL32(255, 255, 255, 50);
const ImU32 PlayheadColor = IM_COL32(255, 80, 60, 255);
const ImU32 SelectedKeyColor = IM_COL32(255, 220, 60, 255);
constexpr int BeatsPerBar = 4;

// The index of the key at exactly time in component, or -1.
int KeyIndexAt(const SplineFloatComponent& component, float time) {
    // The comparison is exact on purpose: the selection and the drag hold times copied from keys
    // or given to SetKey, so a tolerance could only confuse two close keys.
    for (int i = 0; i < component.KeyCount(); ++i)
        if (component.keys[i].time == time) return i;
    return -1;
}

// Matches the exact class, so a class derived from FloatSplineNode does not count; null gives
// false. The static_casts in this editor rely on this check.
bool IsSpline(const Node* node) { return node && typeid(*node) == typeid(FloatSplineNode); }

}  // namespace

float CurveEditor::Canvas::X(float beat, float from, float to) const {
    // The division relies on SetView keeping at least MinimumBeats between from and to.
    return min.x + (beat - from) / (to - from) * (max.x - min.x);
}

float CurveEditor::Canvas::Y(float value) const {
    // Screen y grows downwards, so valueHigh lies at min.y and valueLow at max.y. Value is the
    // inverse, and both need the range that FitValues keeps from being empty.
    return max.y - (value - valueLow) / (valueHigh - valueLow) * (max.y - min.y);
}

float CurveEditor::Canvas::Value(float y) const {
    return valueLow + (max.y - y) / (max.y - min.y) * (valueHigh - valueLow);
}

FloatSplineNode* CurveEditor::DrivingSpline(const Slot& slot) {
    // A multi slot has no single source to edit, so it gives null just as an unconnected slot
    // does.
    Node* source = slot.IsMulti() ? nullptr : slot.RawSource();
    return IsSpline(source) ? static_cast<FloatSplineNode*>(source) : nullptr;
}

float CurveEditor::PlayheadOf(const FloatSplineNode& spline) { return spline.localTimeNode.value; }

KeySettings CurveEditor::KeyAt(const FloatSplineNode& spline, int component, float time,
                               float value) {
    KeySettings settings;
    settings.value = value;
    // Only the flags come from a key already there; its value is replaced by the one passed in.
    // Keying the playhead on top of a key therefore keeps its autotangent, breakpoint and linear
    // settings.
    const int index = KeyIndexAt(spline.components[component], time);
    if (index < 0) return settings;
    const SplineKey& key = spline.components[component].keys[index];
    settings.autotangent = key.autotangent;
    settings.breakpoint = key.breakpoint;
    settings.linear = key.linear;
    return settings;
}

std::optional<ImVec2> CurveEditor::KeyPlace(int component, float time) const {
    // Before the first canvas is built its rectangle is empty and there is no place to give.
    if (component < 0 || component >= SplineComponentCount || canvas.max.x <= canvas.min.x)
        return std::nullopt;
    if (time < viewFrom || time > viewTo) return std::nullopt;
    // An exact match can be expected because SampleCurves adds each visible key's own time to the
    // beats it samples.
    for (const Sample& sample : samples[component])
        if (sample.beat == time)
            return ImVec2(canvas.X(time, viewFrom, viewTo), canvas.Y(sample.value));
    return std::nullopt;
}

void CurveEditor::ShowBeats(float from, float to) {
    SetView(from, to);
    // Build uses this up: it stops the next newly shown spline from being framed, and is cleared
    // whenever a spline is built.
    viewChosen = true;
}

void CurveEditor::SetView(float from, float to) {
    // Negated so that a reversed or NaN span is widened too. Asking for beats 8 to 8.1 shows 8 to
    // 8.25.
    if (!(to - from >= MinimumBeats)) to = from + MinimumBeats;
    viewFrom = from;
    viewTo = to;
}

float CurveEditor::BeatOfX(float x) const {
    // At least one pixel, so that an empty canvas does not divide by zero.
    const float width = std::max(canvas.max.x - canvas.min.x, 1.0f);
    return viewFrom + (x - canvas.min.x) / width * (viewTo - viewFrom);
}

void CurveEditor::Frame(FloatSplineNode& spline) {
    float first = 0.0f, last = 0.0f;
    bool any = false;
    for (const SplineFloatComponent& component : spline.components)
        for (const SplineKey& key : component.keys) {
            // One key with an infinite or NaN time would otherwise spoil the range for all the
            // others.
            if (!std::isfinite(key.time)) continue;
            first = any ? std::min(first, key.time) : key.time;
            last = any ? std::max(last, key.time) : key.time;
            any = true;
        }
    if (!any) {
        SetView(0.0f, 16.0f);
        return;
    }
    // Beat 0 is kept in view and at least four beats are shown. Keys at 4 and 8 give 0 to 8, and
    // with the margin of 0.4 the view runs from -0.4 to 8.4.
    first = std::min(first, 0.0f);
    last = std::max(last, first + 4.0f);
    const float margin = (last - first) * 0.05f;
    SetView(first - margin, last + margin);
}

void CurveEditor::SampleCurves(FloatSplineNode& spline, float width) {
    for (std::vector<Sample>& curve : samples) curve.clear();
    total.clear();
    // A canvas 600 pixels wide gives 300 columns, so 301 evenly spaced beats with both ends
    // included.
    const int columns = std::max(2, static_cast<int>(width / PixelsPerSample));
    // The keys are samples too, so a handle sits exactly on its curve.
    for (int type = 0; type < SplineComponentCount; ++type) {
        SplineFloatComponent& component = spline.components[type];
        if (component.KeyCount() == 0) continue;
        std::vector<float> beats;
        for (int i = 0; i <= columns; ++i)
            beats.push_back(viewFrom + (viewTo - viewFrom) * static_cast<float>(i) / columns);
        for (const SplineKey& key : component.keys)
            if (key.time >= viewFrom && key.time <= viewTo) beats.push_back(key.time);
        // The key times were appended after the even beats; unsorted, the line would run back and
        // forth across the canvas.
        std::sort(beats.begin(), beats.end());
        for (float beat : beats) samples[type].push_back({beat, component.Interpolate(beat)});
    }
    // The whole value is drawn only when noise, beat spikes or the quantizer add to the base.
    bool differs = false;
    for (int i = 0; i <= columns; ++i) {
        const float beat = viewFrom + (viewTo - viewFrom) * static_cast<float>(i) / columns;
        const float value = spline.Calculate(beat);
        total.push_back({beat, value});
        // Written as a negated equality so that a NaN value counts as a difference. One differing
        // beat is enough to keep the whole total curve.
        if (!(value == spline.components[SplineBase].Interpolate(beat))) differs = true;
    }
    if (!differs) total.clear();
}

void CurveEditor::FitValues(const FloatSplineNode& spline) {
    float low = 0.0f, high = 0.0f;
    bool any = false;
    auto include = [&](float value) {
        if (!std::isfinite(value)) return;
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
    };
    for (const std::vector<Sample>& curve : samples)
        for (const Sample& sample : curve) include(sample.value);
    for (const Sample& sample : total) include(sample.value);
    // Keys outside the visible beats count as well, so the value range does not depend only on the
    // part of the curve in view.
    for (const SplineFloatComponent& component : spline.components)
        for (const SplineKey& key : component.keys) include(key.value);
    if (!any) low = -1.0f, high = 1.0f;
    // A flat curve would leave no height and make Y divide by zero. A constant 2 becomes 1.5 to
    // 2.5, and 1.4 to 2.6 with the margin.
    if (high - low < 0.001f) low -= 0.5f, high += 0.5f;
    const float margin = (high - low) * 0.1f;
    canvas.valueLow = low - margin;
    canvas.valueHigh = high + margin;
}

void CurveEditor::Build(const PanelContext& context, int splineId, const ImVec2& position,
                        const ImVec2& size) {
    // Looked up anew each frame because the node may have been removed or replaced since the last
    // one; no pointer to it is kept between frames.
    Node* node = context.directory.Find(splineId);
    if (!IsSpline(node)) {
        for (std::vector<Sample>& curve : samples) curve.clear();
        dragging = false;
        return;
    }
    auto& spline = static_cast<FloatSplineNode&>(*node);
    // A drag belongs to the spline it began on, so showing another one drops it. Coming back to
    // the same spline after showing none keeps its view, as shownId is left alone.
    if (splineId != shownId) {
        shownId = splineId;
        dragging = false;
        if (!viewChosen) Frame(spline);
    }
    viewChosen = false;
    ImGui::SetNextWindowPos(position, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.85f);
    if (ImGui::Begin("Curve editor", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::Text("%s  (Float Spline #%d)", context.directory.Label(spline).c_str(), splineId);
        BuildFlags(context, spline, splineId);
        BuildCanvas(context, spline, splineId);
        HandleKeys(context, spline, splineId);
    }
    // ImGui wants End after each Begin, even when Begin returns false for a collapsed window.
    ImGui::End();
    // A held canvas button counts as an active item, so the edits of one key drag stay in one
    // gesture until the mouse is released.
    if (!ImGui::IsAnyItemActive()) context.panelEdits.EndGesture();
}

void CurveEditor::BuildFlags(const PanelContext& context, FloatSplineNode& spline,
                             int32_t splineId) {
    EditorSelection& selection = context.selection;
    const SplineComponentType type = selection.keyComponent;
    // The selection can outlive its key, for example after an undo, so a time that no longer
    // matches is treated as no selection.
    const int index =
        selection.hasKey ? KeyIndexAt(spline.components[type], selection.keyTime) : -1;
    if (index < 0) {
        ImGui::TextDisabled("Click a key to select it; K keys the playhead");
        return;
    }
    const SplineKey key = spline.components[type].keys[index];
    ImGui::Text("%s key at %g: %g", SplineKeyEdits::NameOf(type), key.time, key.value);
    // Starts from the key's present value and flags, so toggling one box hands the others on
    // unchanged. The checkboxes write to this copy, and the spline changes only through the edit.
    KeySettings settings{key.value, key.autotangent, key.breakpoint, key.linear};
    bool changed = false;
    ImGui::SameLine();
    changed |= ImGui::Checkbox("autotangent", &settings.autotangent);
    ImGui::SameLine();
    changed |= ImGui::Checkbox("breakpoint", &settings.breakpoint);
    ImGui::SameLine();
    changed |= ImGui::Checkbox("linear", &settings.linear);
    if (!changed) return;
    std::string error;
    context.panelEdits.Apply(
        context.edits.History(),
        SplineKeyEdits::SetKey(context.edits.Model(), splineId, type, key.time, settings, error),
        error, false);
}

void CurveEditor::BuildCanvas(const PanelContext& context, FloatSplineNode& spline,
                              int32_t splineId) {
    const ImVec2 available = ImGui::GetContentRegionAvail();
    const ImVec2 size(std::max(available.x, 64.0f), std::max(available.y, CanvasHeight * 0.5f));
    canvas.min = ImGui::GetCursorScreenPos();
    canvas.max = ImVec2(canvas.min.x + size.x, canvas.min.y + size.y);
    // The hover and active tests below, and those in DragKey, refer to this button as the last
    // item. Another widget submitted before DragKey runs would take its place.
    ImGui::InvisibleButton("canvas", size,
                           ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonMiddle);
    const ImGuiIO& io = ImGui::GetIO();

    if (ImGui::IsItemHovered() && io.MouseWheel != 0.0f) {
        const float pivot = BeatOfX(io.MousePos.x);
        // The beat under the pointer stays at its pixel. One notch up at beat 8 of a view from 0
        // to 16 gives 1.2 to 14.8; a notch down divides by 0.85 and widens the view.
        const float keep = std::pow(WheelZoom, io.MouseWheel);
        SetView(pivot - (pivot - viewFrom) * keep, pivot + (viewTo - pivot) * keep);
    }
    if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Middle)) {
        // The beats follow the pointer: on 600 pixels showing 0 to 16, dragging 75 pixels to the
        // right is a shift of 2 and shows -2 to 14.
        const float shift = io.MouseDelta.x / size.x * (viewTo - viewFrom);
        SetView(viewFrom - shift, viewTo - shift);
    }

    SampleCurves(spline, size.x);
    // The range stays fixed during a drag. Refitting it to the moving key would change the value
    // under a resting pointer and make the key run away.
    if (!dragging) FitValues(spline);
    DragKey(context, spline, splineId);
    // What DragKey changed shows in this frame's picture.
    if (dragging) SampleCurves(spline, size.x);

    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->PushClipRect(canvas.min, canvas.max, true);
    draw->AddRectFilled(canvas.min, canvas.max, BackgroundColor);
    const float pixelsPerBeat = size.x / (viewTo - viewFrom);
    // Below 6 pixels a beat only the bar lines are drawn: 600 pixels over 200 beats is 3 pixels
    // each, so the step becomes 4. The loop starts at the first multiple of the step inside the
    // view.
    const int beatStep = pixelsPerBeat >= 6.0f ? 1 : BeatsPerBar;
    for (float beat = std::ceil(viewFrom / beatStep) * beatStep; beat <= viewTo; beat += beatStep) {
        const float x = canvas.X(beat, viewFrom, viewTo);
        // For -4 fmod gives -0, which equals 0, so bars before beat 0 are marked as well.
        const bool bar = std::fmod(beat, static_cast<float>(BeatsPerBar)) == 0.0f;
        draw->AddLine(ImVec2(x, canvas.min.y), ImVec2(x, canvas.max.y),
                      bar ? BarLineColor : BeatLineColor);
    }
    // One line a curve, through only the samples where it bends.
    auto drawCurve = [&](const std::vector<Sample>& curve, ImU32 color) {
        std::vector<ImVec2> points;
        points.reserve(curve.size());
        for (const Sample& sample : curve)
            points.emplace_back(canvas.X(sample.beat, viewFrom, viewTo), canvas.Y(sample.value));
        const std::vector<ImVec2> line = ThinnedPolyline(points, CurveTolerancePx);
        draw->AddPolyline(line.data(), static_cast<int>(line.size()), color, 0, CurveThickness);
    };
    drawCurve(total, TotalColor);
    const EditorSelection& selection = context.selection;
    for (int type = 0; type < SplineComponentCount; ++type) {
        drawCurve(samples[type], ComponentColors[type]);
        const bool selectedComponent = selection.hasKey && selection.keyComponent == type;
        for (const SplineKey& key : spline.components[type].keys) {
            if (key.time < viewFrom || key.time > viewTo) continue;
            const ImVec2 at(canvas.X(key.time, viewFrom, viewTo), canvas.Y(key.value));
            const bool selected = selectedComponent && key.time == selection.keyTime;
            draw->AddCircleFilled(at, KeyRadius,
                                  selected ? SelectedKeyColor : ComponentColors[type]);
            draw->AddCircle(at, KeyRadius + 1.0f, IM_COL32(0, 0, 0, 255));
        }
    }
    // Needs no range test, since the clip rectangle hides a playhead outside the visible beats.
    const float playhead = canvas.X(PlayheadOf(spline), viewFrom, viewTo);
    draw->AddLine(ImVec2(playhead, canvas.min.y), ImVec2(playhead, canvas.max.y), PlayheadColor,
                  2.0f);
    draw->PopClipRect();
}

void CurveEditor::DragKey(const PanelContext& context, FloatSplineNode& spline, int32_t splineId) {
    const ImGuiIO& io = ImGui::GetIO();
    EditorSelection& selection = context.selection;
    // The press only picks the key and notes the grab; moving it is left to later frames. A press
    // on empty canvas clears the selected key.
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
        // The nearest key under the pointer, if any.
        float nearest = KeyGrabRadius * KeyGrabRadius;
        SplineComponentType foundType = SplineBase;
        const SplineKey* found = nullptr;
        for (int type = 0; type < SplineComponentCount; ++type)
            for (const SplineKey& key : spline.components[type].keys) {
                const float dx = canvas.X(key.time, viewFrom, viewTo) - io.MousePos.x;
                const float dy = canvas.Y(key.value) - io.MousePos.y;
                // Distances are compared squared, starting from 49. A tie goes to the later key,
                // which is also the one drawn on top because drawing uses the same order.
                if (dx * dx + dy * dy > nearest) continue;
                nearest = dx * dx + dy * dy;
                found = &key;
                foundType = static_cast<SplineComponentType>(type);
            }
        dragging = found != nullptr;
        if (!found) {
            selection.ClearKey();
            return;
        }
        selection.SelectKey(foundType, found->time);
        dragComponent = foundType;
        dragTime = found->time;
        // Keeps the key from jumping to the pointer. A key at 4 grabbed at 4.1 has offset -0.1, so
        // a pointer at 6.2 means 6.1, which snaps to beat 6.
        grabBeatOffset = found->time - BeatOfX(io.MousePos.x);
        grabValueOffset = found->value - canvas.Value(io.MousePos.y);
        return;
    }
    if (!dragging) return;
    if (!ImGui::IsItemActive() || !ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
        dragging = false;
        return;
    }
    // A click that does not move leaves the key where it is, on the grid or not.
    if (!ImGui::IsMouseDragging(ImGuiMouseButton_Left)) return;
    SplineFloatComponent& component = spline.components[dragComponent];
    // The index is searched for each frame because removing and setting keys can move the others
    // about in the array.
    const int index = KeyIndexAt(component, dragTime);
    if (index < 0) {  // undone or reloaded under the pointer
        dragging = false;
        return;
    }
    float time =
        SnapBeat(BeatOfX(io.MousePos.x) + grabBeatOffset, SnapModeFor(io.KeyShift, io.KeyAlt));
    // A key is never dropped onto another one: it keeps its time instead.
    if (time != dragTime && KeyIndexAt(component, time) >= 0) time = dragTime;
    const float value = canvas.Value(io.MousePos.y) + grabValueOffset;
    const SplineKey& key = component.keys[index];
    // Without this a button held still would add an edit every frame.
    if (time == dragTime && value == key.value) return;
    // Copied before the removal below, because key refers into the array that RemoveKey changes.
    const KeySettings settings{value, key.autotangent, key.breakpoint, key.linear};
    std::string error;
    EditHistory& history = context.edits.History();
    DocumentModel& model = context.edits.Model();
    // Keys are addressed by time, so a new time means removing the old key and setting another; a
    // change of value alone needs just SetKey.
    if (time != dragTime)
        context.panelEdits.Apply(
            history, SplineKeyEdits::RemoveKey(model, splineId, dragComponent, dragTime, error),
            error, true);
    context.panelEdits.Apply(
        history, SplineKeyEdits::SetKey(model, splineId, dragComponent, time, settings, error),
        error, true);
    // The next frame looks for the key under this time, and the selection must follow it to keep
    // it highlighted.
    dragTime = time;
    selection.SelectKey(dragComponent, time);
}

void CurveEditor::HandleKeys(const PanelContext& context, FloatSplineNode& spline,
                             int32_t splineId) {
    const ImGuiIO& io = ImGui::GetIO();
    // Letters typed into a field, or keys while a widget is held, are not commands.
    if (io.WantTextInput || io.WantCaptureKeyboard) return;
    EditorSelection& selection = context.selection;
    EditHistory& history = context.edits.History();
    std::string error;
    // The false turns off key repeat, so holding K places one key.
    if (ImGui::IsKeyPressed(ImGuiLayer::KeyIndex(OverlayKey::K), false)) {
        const SplineComponentType component =
            selection.hasKey ? selection.keyComponent : SplineBase;
        const float time = PlayheadOf(spline);
        // The new key takes the component's value at the playhead and so starts on the curve. With
        // no key selected it goes to the base component.
        const float value = spline.components[component].Interpolate(time);
        context.panelEdits.Apply(
            history,
            SplineKeyEdits::SetKey(context.edits.Model(), splineId, component, time,
                                   KeyAt(spline, component, time, value), error),
            error, false);
        selection.SelectKey(component, time);
    }
    if (selection.hasKey && ImGui::IsKeyPressed(ImGuiLayer::KeyIndex(OverlayKey::Delete), false)) {
        const SplineComponentType type = selection.keyComponent;
        // If the key is already gone there is nothing to remove, and only the stale selection is
        // cleared.
        if (KeyIndexAt(spline.components[type], selection.keyTime) >= 0)
            context.panelEdits.Apply(history,
                                     SplineKeyEdits::RemoveKey(context.edits.Model(), splineId,
                                                               type, selection.keyTime, error),
                                     error, false);
        selection.ClearKey();
    }
}
