#pragma once
// The animation curve of a production: a float whose value at scene time t is
// base curve + noise + beat spike + quantizer, each driven by its own
// component of keys. The time comes from an embedded Scene Time node on the
// hidden "Time" slot, which the rendering scene writes; the value is computed
// lazily on read. All arithmetic is in 32-bit floats.
#include "animation/SceneTimeNode.h"
#include "animation/SplineComponentType.h"
#include "animation/SplineFloatComponent.h"
#include "graph/ValueSlot.h"

class FloatSplineNode : public ValueNode<FloatType> {
public:
    FloatSplineNode();

    void Operate() override;
    void HandleMessage(const Message& message) override;
    const float* GetValue() override;

    // Key edits, by component type (SplineComponentType). AddSplineKey returns the
    // key's index in its component, or -1 for an unknown type; the setters ignore
    // an unknown type or an index out of range.
    int32_t AddSplineKey(int32_t type, float time, float value);
    void SetKeyAutotangent(int32_t type, int32_t index, bool flag);
    void SetKeyBreakpoint(int32_t type, int32_t index, bool flag);
    void SetKeyLinear(int32_t type, int32_t index, bool flag);
    // A key as a document lists it (SplineFloatComponent::AddDocumentKey); -1
    // for an unknown type.
    int32_t AddDocumentKey(int32_t type, float time, float value, bool autotangent, bool breakpoint,
                           bool linear);

    // Puts keys (with the count of insertions they come from) in place of the
    // component's keys, for an editor that restores a state it saved; an
    // unknown type is ignored.
    void ReplaceKeys(int32_t type, const std::vector<SplineKey>& keys, uint32_t insertions);

    // The component of type, or null for an unknown type.
    SplineFloatComponent* Component(int32_t type);

    float Calculate(float time);
    float NoiseTerm(float time);
    float BeatSpikeTerm(float time);
    float QuantizerTerm(float time);

    ValueSlot<FloatType> noiseEnabled;
    ValueSlot<FloatType> noiseVelocity;
    ValueSlot<FloatType> beatSpikeEnabled;
    ValueSlot<FloatType> beatSpikeLength;
    ValueSlot<FloatType> beatSpikeEasing;
    ValueSlot<FloatType> quantizerFreq;
    SceneTimeNode localTimeNode;
    ValueSlot<FloatType> time;  // listed only: neither documents nor Evaluate reach it
    SplineFloatComponent components[SplineComponentCount];
    float output = 0.0f;

private:
    // Stores one flag of a key, then recomputes its tangents if asked.
    void SetKeyFlag(int32_t type, int32_t index, bool SplineKey::*flag, bool on,
                    bool updateTangents);
    // Invalidates the output after a key edit and tells dependents and observers.
    void KeysChanged();
};
