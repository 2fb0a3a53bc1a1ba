#pragma once
// The curve editor of a "Float Spline": each component that has keys drawn
// over the visible beats, sampled through the spline's own evaluation so the
// picture is what the player computes, with the keys as handles. A key is
// selected by a click and dragged (its time on the beat grid, its value
// free); K keys the playhead with the curve's value there, Delete removes the
// selected key, and the selected key's three flags are toggles. The wheel
// zooms the beats about the pointer and the middle button pans them. Times
// are the spline's own (its scene's time, in beats); the playhead is the time
// the player last gave the spline.
#include <imgui.h>

#include <optional>
#include <string>
#include <vector>

#include "animation/SplineComponentType.h"
#include "edit/SplineKeyEdits.h"
#include "preview/PanelContext.h"

class FloatSplineNode;
class Slot;

class CurveEditor {
public:
    struct Sample {
        float beat;
        float value;
    };

    // The editor's window for the spline the document calls splineId, first
    // shown at position with size; nothing when splineId is no spline.
    void Build(const PanelContext& context, int splineId, const ImVec2& position,
               const ImVec2& size);

    // The samples the last Build drew of component (empty when it has no keys).
    const std::vector<Sample>& Samples(int component) const { return samples[component]; }
    // Where the last Build drew the key of component at time, if it did.
    std::optional<ImVec2> KeyPlace(int component, float time) const;
    // The beats shown, from left to right (kept when the next spline is shown first).
    void ShowBeats(float from, float to);
    float FirstBeat() const { return viewFrom; }
    float LastBeat() const { return viewTo; }

    // The spline a float slot reads from, or null.
    static FloatSplineNode* DrivingSpline(const Slot& slot);
    // The spline's time at the playhead: what the player last gave it.
    static float PlayheadOf(const FloatSplineNode& spline);
    // A key at time with value: the flags of the key already there, else a new key's.
    static KeySettings KeyAt(const FloatSplineNode& spline, int component, float time, float value);

private:
    struct Canvas {
        ImVec2 min, max;
        float valueLow, valueHigh;
        float X(float beat, float from, float to) const;
        float Y(float value) const;
        float Value(float y) const;
    };

    void Frame(FloatSplineNode& spline);
    void SampleCurves(FloatSplineNode& spline, float width);
    void FitValues(const FloatSplineNode& spline);
    void BuildFlags(const PanelContext& context, FloatSplineNode& spline, int32_t splineId);
    void BuildCanvas(const PanelContext& context, FloatSplineNode& spline, int32_t splineId);
    void DragKey(const PanelContext& context, FloatSplineNode& spline, int32_t splineId);
    void HandleKeys(const PanelContext& context, FloatSplineNode& spline, int32_t splineId);
    float BeatOfX(float x) const;
    void SetView(float from, float to);

    int shownId = -1;  // the spline the view was framed for
    float viewFrom = 0.0f;
    float viewTo = 16.0f;
    bool viewChosen = false;  // by ShowBeats, for the next spline shown
    Canvas canvas{};
    std::vector<Sample> samples[SplineComponentCount];
    std::vector<Sample> total;  // the spline's whole value, when more than its base adds to it
    // A key being dragged: where it is now and the offset of the grab.
    bool dragging = false;
    SplineComponentType dragComponent = SplineBase;
    float dragTime = 0.0f;
    float grabBeatOffset = 0.0f;
    float grabValueOffset = 0.0f;
};
