/*
 * Evaluates an animated float as the sum of a base spline and three optional terms: noise, a
 * repeating beat spike and a stepped quantizer, each driven by its own key component. Operate
 * stores the sum in output. Slot messages and key edits both clear operated, which marks that
 * result stale, then tell dependents and observers. Code that changes keys must therefore end in
 * KeysChanged, or readers may keep the old value.
 */
#include "animation/FloatSplineNode.h"

#include <cmath>

#include "graph/NodeClass.h"
#include "system/Logger.h"

namespace {

const SlotName NoiseEnabledName = InternSlotName("Noise enabled");
const SlotName NoiseVelocityName = InternSlotName("Noise velocity");
const SlotName BeatSpikeEnabledName = InternSlotName("Beat spike enabled");
const SlotName BeatSpikeLengthName = InternSlotName("Beat spike length");
const SlotName BeatSpikeEasingName = InternSlotName("Beat spike easing");
const SlotName QuantizerFreqName = InternSlotName("Quantizer freq");
const SlotName TimeName = InternSlotName("Time");

// Float slots used as switches are on from 0.5.
bool IsOn(const ValueSlot<FloatType>& slot) { return !(slot.Value() < 0.5f); }

}  // namespace

FloatSplineNode::FloatSplineNode()
    : noiseEnabled(this, NoiseEnabledName, false, true, true, 0.0f, 1.0f),
      noiseVelocity(this, NoiseVelocityName, false, true, true, 0.0f, 30.0f),
      beatSpikeEnabled(this, BeatSpikeEnabledName, false, true, true, 0.0f, 1.0f),
      beatSpikeLength(this, BeatSpikeLengthName, false, true, true, 0.0f, 1.0f),
      beatSpikeEasing(this, BeatSpikeEasingName, false, true, true, 0.0f, 1.0f),
      quantizerFreq(this, QuantizerFreqName, false, true, true, 0.0f, 1.0f),
      time(this, TimeName, false, false, false, 0.0f, 1.0f) {
    // A new spline follows local time without the user connecting anything.
    time.Connect(&localTimeNode);
    noiseVelocity.SetDefault(20.0f);
    beatSpikeLength.SetDefault(0.5f);
    beatSpikeEasing.SetDefault(1.0f);
}

void FloatSplineNode::Operate() { output = Calculate(time.Value()); }

void FloatSplineNode::HandleMessage(const Message& message) {
    if (message.code != ValueChanged) return;
    // Dependents are told only on the first change after an evaluation; further changes before the
    // next one find operated already false. Observers are told every time.
    if (operated) {
        operated = false;
        NotifyDependents(ValueChanged);
    }
    const float localTime = localTimeNode.value;
    // Runs after operated is cleared, so an observer that asks for the value here does not get the
    // stale one.
    ForEachObserver([](NodeObserver& observer) { observer.OnOutputChanged(); });
    ForEachObserver([localTime](NodeObserver& observer) { observer.OnTimeChanged(localTime); });
}

// The pointer refers to the node's own output field, so a later evaluation changes what it points
// to.
const float* FloatSplineNode::GetValue() {
    Evaluate();
    return &output;
}

SplineFloatComponent* FloatSplineNode::Component(int32_t type) {
    if (type < 0 || type >= SplineComponentCount) return nullptr;
    return &components[type];
}

int32_t FloatSplineNode::AddSplineKey(int32_t type, float keyTime, float value) {
    SplineFloatComponent* component = Component(type);
    if (!component) {
        LOG_ERROR("Unknown spline component: %d.", type);
        return -1;
    }
    const int32_t index = component->AddKey(keyTime, value);
    KeysChanged();
    return index;
}

int32_t FloatSplineNode::AddDocumentKey(int32_t type, float time, float value, bool autotangent,
                                        bool breakpoint, bool linear) {
    SplineFloatComponent* component = Component(type);
    if (!component) {
        LOG_ERROR("Unknown spline component: %d.", type);
        return -1;
    }
    const int32_t index = component->AddDocumentKey(time, value, autotangent, breakpoint, linear);
    KeysChanged();
    return index;
}

// Shared by the three flag setters, which pass the member to write. An unknown component is
// logged, but an index out of range is ignored silently, with no notification.
void FloatSplineNode::SetKeyFlag(int32_t type, int32_t index, bool SplineKey::*flag, bool on,
                                 bool updateTangents) {
    SplineFloatComponent* component = Component(type);
    if (!component) {
        LOG_ERROR("Unknown spline component: %d.", type);
        return;
    }
    if (index < 0 || index >= component->KeyCount()) return;
    component->keys[index].*flag = on;
    // Must follow the flag write, so that the tangents are worked out from the new setting.
    if (updateTangents) component->UpdateTangents(index);
    KeysChanged();
}

void FloatSplineNode::SetKeyAutotangent(int32_t type, int32_t index, bool flag) {
    SetKeyFlag(type, index, &SplineKey::autotangent, flag, true);
}

void FloatSplineNode::SetKeyBreakpoint(int32_t type, int32_t index, bool flag) {
    SetKeyFlag(type, index, &SplineKey::breakpoint, flag, true);
}

void FloatSplineNode::SetKeyLinear(int32_t type, int32_t index, bool flag) {
    SetKeyFlag(type, index, &SplineKey::linear, flag, false);
}

// Swaps in a whole key list as given, without sorting it or recomputing tangents; the insertion
// counter comes with it. An unknown component is ignored without a log line.
void FloatSplineNode::ReplaceKeys(int32_t type, const std::vector<SplineKey>& keys,
                                  uint32_t insertions) {
    SplineFloatComponent* component = Component(type);
    if (!component) return;
    component->keys = keys;
    component->insertions = insertions;
    // The remembered index belonged to the old list and may lie past the end of the new one.
    component->lastIndex = -1;
    KeysChanged();
}

void FloatSplineNode::KeysChanged() {
    if (operated) {
        operated = false;
        NotifyDependents(ValueChanged);
    }
    ForEachObserver([](NodeObserver& observer) { observer.OnOutputChanged(); });
}

float FloatSplineNode::Calculate(float t) {
    const float base = components[SplineBase].Interpolate(t);
    const float noise = NoiseTerm(t);
    const float spike = BeatSpikeTerm(t);
    const float quantizer = QuantizerTerm(t);
    // Float addition depends on grouping, so reordering these terms can change the last bits of
    // the result.
    return ((base + noise) + spike) + quantizer;
}

// The std:: functions below take and return float here: single precision throughout.
float FloatSplineNode::NoiseTerm(float t) {
    if (!IsOn(noiseEnabled)) return 0.0f;
    // The waves do not cancel at time zero: with amplitude 1 the term there is 0.33 * (0 + 1 +
    // 0.878), about 0.62.
    const float k = t * noiseVelocity.Value();
    const float amplitude = components[SplineNoise].Interpolate(t);
    return (amplitude * 0.33f) *
           (std::sin(0.67f * k) + std::cos(2.43f * k) + std::cos(3.81f * k + 0.5f));
}

float FloatSplineNode::BeatSpikeTerm(float t) {
    if (!IsOn(beatSpikeEnabled)) return 0.0f;
    // Despite its name, this component is used as the time between spikes, not as a rate. Values
    // below SplineEpsilon, negatives included, switch the term off before the division.
    const float period = components[SplineBeatSpikeFrequency].Interpolate(t);
    if (period < SplineEpsilon) return 0.0f;
    const float length = beatSpikeLength.Value();
    if (length < SplineEpsilon) return 0.0f;
    // Time since the last spike began. Floor keeps it from going negative before time zero: t =
    // -0.5 with period 2 gives 1.5.
    const float phase = t - std::floor(t / period) * period;
    // Also keeps the base of pow from going negative, which would give NaN for a fractional
    // easing.
    if (phase > length) return 0.0f;
    const float intensity = components[SplineBeatSpikeIntensity].Interpolate(t);
    // Falls from full intensity to zero over the length. With t = 4.25, period 2, length 0.5,
    // easing 1 and intensity 3, the phase is 0.25 and the result 0.5 * 3 = 1.5. Easing 0 holds
    // full intensity for the whole length.
    return std::pow(1.0f - phase / length, beatSpikeEasing.Value()) * intensity;
}

float FloatSplineNode::QuantizerTerm(float t) {
    const float step = quantizerFreq.Value();
    if (step < SplineEpsilon) return 0.0f;
    // Samples the spline at the start of the current step, so the value holds between steps: t =
    // 1.3 with step 0.5 reads the keys at 1.0.
    return components[SplineBeatQuantizer].Interpolate(std::floor(t / step) * step);
}

REGISTER_NODE_CLASS(FloatSplineNode, FloatSplineNode, "Float Spline");
