/*
 * Checks a spline node whose output is the sum of a base curve and noise, beat spike and quantizer
 * terms, sampled at a scene time. The fixture writes that time into the node embedded in the
 * spline, which marks the output stale and tells the reader and the observer; the value itself is
 * computed at the next read. Tests of notifications therefore read first, so that the node has
 * operated, then clear what was recorded, then act. The parameterised tests at the end build a
 * fresh node for each row and compare one output with a worked value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/SinkNode.h"
#include "animation/FloatSplineNode.h"

namespace {

// A spline with a reader on its output and an observer, read once so it has operated.
class SplineFixture : public ::testing::Test {
protected:
    SplineFixture() {
        reader.input.Connect(&spline);
        spline.AddObserver(observer);
    }

    // The output at scene time t, written as the scene does.
    float At(float t) {
        // A new time marks the output stale, so the read below computes it afresh. The time stays
        // set afterwards: a later GetValue() without At() samples the curve at the same t.
        spline.localTimeNode.SetValue(t);
        return *spline.GetValue();
    }

    // Members are destroyed in reverse order, so the reader goes before the spline its input is
    // connected to.
    FloatSplineNode spline;
    SinkNode<FloatType> reader;
    std::shared_ptr<CountingObserver> observer = std::make_shared<CountingObserver>();
};

TEST_F(SplineFixture, BuildsItsSlotsWithTheirDefaults) {
    struct Expected {
        const char* name;
        float defaultValue;
    };
    // The order matters: row i is compared with inputs[i], so a slot that is added or moved in the
    // node has to be added or moved here too.
    const Expected expected[] = {{"Noise enabled", 0},      {"Noise velocity", 20},
                                 {"Beat spike enabled", 0}, {"Beat spike length", 0.5f},
                                 {"Beat spike easing", 1},  {"Quantizer freq", 0}};
    // Both sizes are asserted because the code below indexes up to inputs[5] and listed[6].
    ASSERT_EQ(spline.inputs.size(), 6u);
    ASSERT_EQ(spline.listed.size(), 7u);
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(spline.inputs[i]->Name(), expected[i].name);
        // The cast is unchecked and relies on all six inputs being float slots.
        EXPECT_EQ(static_cast<ValueSlot<FloatType>*>(spline.inputs[i])->Value(),
                  expected[i].defaultValue)
            << expected[i].name;
        EXPECT_EQ(spline.FindNamedSlot(InternSlotName(expected[i].name)), spline.inputs[i]);
    }
    // "Time" is listed only, and sits on the embedded scene time node.
    EXPECT_EQ(spline.listed[6], &spline.time);
    EXPECT_EQ(spline.time.Name(), "Time");
    EXPECT_EQ(spline.FindNamedSlot(InternSlotName("Time")), nullptr);
    EXPECT_EQ(spline.time.Source(), &spline.localTimeNode);
    EXPECT_EQ(spline.GetType(), FloatType);
}

TEST_F(SplineFixture, ScenesFindTheEmbeddedTimeNodeThroughListedSlotsOnly) {
    std::vector<Node*> listed, inputs;
    CollectNodes(&reader, CollectMode::Listed, listed);
    CollectNodes(&reader, CollectMode::Inputs, inputs);
    // Sources come before the nodes that read them. The time node appears only in the listed walk,
    // because the slot it sits on is not among the spline's inputs.
    EXPECT_EQ(listed, (std::vector<Node*>{&spline.localTimeNode, &spline, &reader}));
    EXPECT_EQ(inputs, (std::vector<Node*>{&spline, &reader}));
}

TEST_F(SplineFixture, FollowsTheSceneTime) {
    spline.AddSplineKey(SplineBase, 0, 0);
    spline.AddSplineKey(SplineBase, 4, 1);
    // With both end slopes 0 the curve is 3s² - 2s³, where s = t / 4. At t = 1, s = 0.25 gives
    // 0.1875 - 0.03125 = 0.15625. Times outside the keys hold the nearest end value.
    EXPECT_FLOAT_EQ(At(1), 0.15625f);
    EXPECT_FLOAT_EQ(At(2), 0.5f);
    EXPECT_FLOAT_EQ(At(9), 1.0f);
    EXPECT_FLOAT_EQ(At(-1), 0.0f);
}

TEST_F(SplineFixture, TimeChangesInvalidateAndReachObservers) {
    spline.AddSplineKey(SplineBase, 0, 0);
    spline.AddSplineKey(SplineBase, 4, 1);
    // This read is what makes the node operated; without it the time change below would not be
    // passed on to the reader.
    EXPECT_FLOAT_EQ(reader.input.Value(), 0.0f);
    ASSERT_TRUE(spline.operated);
    reader.received.clear();
    observer->outputChanges = 0;
    observer->times.clear();

    spline.localTimeNode.SetValue(2.0f);
    EXPECT_FALSE(spline.operated);
    EXPECT_EQ(reader.CountOf(ValueChanged), 1u);
    EXPECT_EQ(observer->outputChanges, 1);
    EXPECT_EQ(observer->times, std::vector<float>{2.0f});
    // The field is looked at directly, since GetValue() would compute the new value and hide that
    // it was still the old one.
    EXPECT_EQ(spline.output, 0.0f);  // computed only when read
    EXPECT_FLOAT_EQ(reader.input.Value(), 0.5f);

    // Not operated since: observers still hear of it, dependents are not told again.
    spline.localTimeNode.SetValue(3.0f);
    spline.localTimeNode.SetValue(1.0f);
    // One message from the change to 2, one from the change to 3 after the read above, none from
    // the change to 1, because nobody read in between. The observer counted all three.
    EXPECT_EQ(reader.CountOf(ValueChanged), 2u);
    EXPECT_EQ(observer->outputChanges, 3);
    EXPECT_EQ(observer->times, (std::vector<float>{2.0f, 3.0f, 1.0f}));
}

TEST_F(SplineFixture, ParameterSlotsCanBeDrivenByOtherNodes) {
    StaticValueNode<FloatType> switchNode;
    spline.noiseEnabled.Connect(&switchNode);
    spline.AddSplineKey(SplineNoise, 0, 1);
    // The key gives the noise an intensity of 1, but the connected switch still reads 0, so the
    // term adds nothing.
    EXPECT_EQ(At(0), 0.0f);
    switchNode.SetValue(1.0f);
    EXPECT_FALSE(spline.operated);
    EXPECT_NE(*spline.GetValue(), 0.0f);
}

TEST_F(SplineFixture, KeyEditsInvalidateTheOutput) {
    spline.AddSplineKey(SplineBase, 0, 0);
    spline.AddSplineKey(SplineBase, 2, 4);
    // Half a beat into a segment of two beats gives s = 0.25, and the smoothstep is scaled by the
    // value 4: 4 * 0.15625 = 0.625.
    EXPECT_FLOAT_EQ(At(0.5f), 4 * (3 * 0.0625f - 2 * 0.015625f));

    struct Edit {
        const char* what;
        std::function<void()> act;
    };
    // The edits build on each other. The key added at 3 lands after the other two, so indices 0
    // and 1 still mean the keys at 0 and 2. Once key 0 is linear, the value at 0.5 is 4 * 0.5 / 2
    // = 1.
    const Edit edits[] = {
        {"add", [&] { spline.AddSplineKey(SplineBase, 3, 4); }},
        {"linear", [&] { spline.SetKeyLinear(SplineBase, 0, true); }},
        {"autotangent", [&] { spline.SetKeyAutotangent(SplineBase, 1, false); }},
        {"breakpoint", [&] { spline.SetKeyBreakpoint(SplineBase, 1, true); }},
    };
    for (const Edit& edit : edits) {
        // Reading before each edit makes the node operated again; otherwise only the first edit
        // would reach the reader.
        spline.GetValue();
        reader.received.clear();
        observer->outputChanges = 0;
        edit.act();
        EXPECT_FALSE(spline.operated) << edit.what;
        EXPECT_EQ(reader.CountOf(ValueChanged), 1u) << edit.what;
        EXPECT_EQ(observer->outputChanges, 1) << edit.what;
    }
    // The linear flag reaches the curve on the next read.
    EXPECT_FLOAT_EQ(*spline.GetValue(), 1.0f);
    EXPECT_TRUE(spline.components[SplineBase].keys[1].breakpoint);
}

TEST_F(SplineFixture, KeysReadLikeTheLoaderDoesKeepTheirInsertionSlopes) {
    // Each key is added, then its flags set, in document order.
    const float keys[][2] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& key : keys) {
        // The flags are set through the index AddSplineKey returned. Clearing autotangent before
        // the next key arrives is what freezes the slope of a key that is still the last one.
        int32_t index = spline.AddSplineKey(SplineBase, key[0], key[1]);
        spline.SetKeyAutotangent(SplineBase, index, false);
        spline.SetKeyBreakpoint(SplineBase, index, false);
        spline.SetKeyLinear(SplineBase, index, false);
    }
    // The middle key was last when inserted: slope 0, so the curve is not a straight line.
    const SplineFloatComponent& base = spline.components[SplineBase];
    EXPECT_EQ(base.keys[1].outTangent, 0.0f);
    EXPECT_FLOAT_EQ(At(0.5f), 0.5f);
    // Both slopes of the first segment are 0, so this is the plain smoothstep at s = 0.25, which
    // is 0.15625.
    EXPECT_FLOAT_EQ(At(0.25f), 3 * 0.0625f - 2 * 0.015625f);

    // Turning the flag on recomputes the slope at once, before any read: (2 - 0) / (2 - 0) = 1.
    // The time is still 0.25, so the read below gives 2s² - s³ = 0.109375 in place of 0.15625.
    spline.SetKeyAutotangent(SplineBase, 1, true);
    EXPECT_FLOAT_EQ(base.keys[1].inTangent, 1.0f);
    EXPECT_FLOAT_EQ(*spline.GetValue(), 2 * 0.0625f - 0.015625f);
}

TEST_F(SplineFixture, KeyEditsOutsideTheKeysChangeNothing) {
    spline.AddSplineKey(SplineNoise, 0, 1);
    spline.GetValue();
    reader.received.clear();
    observer->outputChanges = 0;
    LogCapture log;

    // The noise component has one key, so 0 is its sole valid index: -1 lies below it, 1 is the
    // first past the end. For the empty base component the shifted indices are -2, 0 and 999, and
    // even 0 is out of range.
    const int32_t badIndices[] = {-1, 1, 1000};
    for (int32_t index : badIndices) {
        spline.SetKeyLinear(SplineNoise, index, true);
        spline.SetKeyAutotangent(SplineNoise, index, false);
        spline.SetKeyBreakpoint(SplineNoise, index, true);
        spline.SetKeyLinear(SplineBase, index - 1, true);  // the base component is empty
    }
    // Still operated means the refused edits did not even mark the output stale. They are also
    // silent, unlike an unknown component type, which logs an error.
    EXPECT_TRUE(spline.operated);
    EXPECT_TRUE(reader.received.empty());
    EXPECT_EQ(observer->outputChanges, 0);
    EXPECT_FALSE(spline.components[SplineNoise].keys[0].linear);
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(SplineFixture, UnknownComponentTypesAreRefusedWithAnError) {
    LogCapture log;
    // Components run from 0 to 4, so 5 is the first type past the end.
    for (int32_t type : {-1, 5, 99}) {
        EXPECT_EQ(spline.AddSplineKey(type, 0, 1), -1);
        spline.SetKeyLinear(type, 0, true);
        EXPECT_EQ(spline.Component(type), nullptr);
    }
    // Three types times two logging calls, AddSplineKey and SetKeyLinear. Component() returns null
    // for a bad type without logging.
    EXPECT_EQ(log.CountAt(Error), 6u);
    EXPECT_TRUE(log.Contains("[FloatSplineNode::AddSplineKey():"));
    EXPECT_TRUE(log.Contains("Unknown spline component: 5."));
    for (const SplineFloatComponent& component : spline.components)
        EXPECT_EQ(component.KeyCount(), 0);
    EXPECT_EQ(spline.Component(SplineBeatQuantizer), &spline.components[4]);
}

// The noise, beat spike and quantizer terms, each alone on a flat base of 0.
struct TermCase {
    const char* name;
    // Runs on a new node before the time is set, so whatever it leaves alone keeps its default,
    // such as a spike length of 0.5 and a noise velocity of 20.
    std::function<void(FloatSplineNode&)> setUp;
    float time;
    float expected;
};

class SplineTerms : public ::testing::TestWithParam<TermCase> {};

TEST_P(SplineTerms, AddUpToTheWorkedValue) {
    FloatSplineNode spline;
    GetParam().setUp(spline);
    spline.localTimeNode.SetValue(GetParam().time);
    EXPECT_FLOAT_EQ(*spline.GetValue(), GetParam().expected);
}

// With these keys the spike starts at 2 on each whole beat and falls to 0 over the default length
// of 0.5. At 3.25 it is 0.25 beats in, half its length, so 2 * 0.5 = 1 remains; at 3.6 it is over.
void BeatSpike(FloatSplineNode& spline) {
    spline.beatSpikeEnabled.SetDefault(1);
    spline.AddSplineKey(SplineBeatSpikeFrequency, 0, 1);  // period 1
    spline.AddSplineKey(SplineBeatSpikeIntensity, 0, 2);
}

void Noise(FloatSplineNode& spline, float enabled) {
    spline.noiseEnabled.SetDefault(enabled);
    spline.AddSplineKey(SplineNoise, 0, 1);
}

// The linear ramp makes the curve's value equal to its time, so the output shows which time was
// sampled. With a step of 0.5, time 1.3 falls back to 1.0. Without the linear flag the curve would
// ease in and read about 0.28 there.
void RampQuantizer(FloatSplineNode& spline, float step) {
    spline.quantizerFreq.SetDefault(step);
    int32_t first = spline.AddSplineKey(SplineBeatQuantizer, 0, 0);
    spline.AddSplineKey(SplineBeatQuantizer, 10, 10);
    spline.SetKeyLinear(SplineBeatQuantizer, first, true);
}

// The noise sum at time 0 with intensity 1: the sine term is 0, the first cosine is 1 and the
// second keeps its phase of 0.5.
const float NoiseAtZero = 0.33f * (1.0f + std::cos(0.5f));

INSTANTIATE_TEST_SUITE_P(
    WorkedValues, SplineTerms,
    ::testing::Values(TermCase{"spike at the start of a period", BeatSpike, 3.0f, 2.0f},
                      TermCase{"spike half way down", BeatSpike, 3.25f, 1.0f},
                      TermCase{"spike over after its length", BeatSpike, 3.6f, 0.0f},
                      TermCase{"spike eased",
                               [](FloatSplineNode& s) {
                                   BeatSpike(s);
                                   // The easing acts as an exponent on the remaining height: 0.5
                                   // squared is 0.25, times the intensity 2 gives 0.5.
                                   s.beatSpikeEasing.SetDefault(2);
                               },
                               3.25f, 0.5f},
                      TermCase{"spike of zero length",
                               [](FloatSplineNode& s) {
                                   BeatSpike(s);
                                   // A spike without length yields 0 even at the very start of a
                                   // period, where a positive length would give the full 2.
                                   s.beatSpikeLength.SetDefault(0);
                               },
                               3.0f, 0.0f},
                      TermCase{"spike without a period",
                               [](FloatSplineNode& s) {
                                   // No frequency key is added, so the period curve reads 0; the
                                   // term then has to be 0.
                                   s.beatSpikeEnabled.SetDefault(1);
                                   s.AddSplineKey(SplineBeatSpikeIntensity, 0, 2);
                               },
                               3.0f, 0.0f},
                      TermCase{"spike disabled",
                               [](FloatSplineNode& s) {
                                   BeatSpike(s);
                                   s.beatSpikeEnabled.SetDefault(0.49f);
                               },
                               3.0f, 0.0f},
                      TermCase{"quantizer holds the step's start",
                               [](FloatSplineNode& s) { RampQuantizer(s, 0.5f); }, 1.3f, 1.0f},
                      TermCase{"quantizer off",
                               [](FloatSplineNode& s) { RampQuantizer(s, 0.00005f); }, 1.3f, 0.0f},
                      TermCase{"noise at t = 0", [](FloatSplineNode& s) { Noise(s, 1); }, 0.0f,
                               NoiseAtZero},
                      TermCase{"noise switch at 0.5 is on",
                               [](FloatSplineNode& s) { Noise(s, 0.5f); }, 0.0f, NoiseAtZero},
                      TermCase{"noise switch at 0.49 is off",
                               [](FloatSplineNode& s) { Noise(s, 0.49f); }, 0.0f, 0.0f},
                      TermCase{"noise at t = 0.1", [](FloatSplineNode& s) { Noise(s, 1); }, 0.1f,
                               0.33f * (std::sin(0.67f * 2.0f) + std::cos(2.43f * 2.0f) +
                                        std::cos(3.81f * 2.0f + 0.5f))},
                      TermCase{"all four terms add up",
                               [](FloatSplineNode& s) {
                                   // At time 0 the base gives 10, the spike its full 2 and the
                                   // ramp 0, so the quantizer's share of the sum is nothing.
                                   s.AddSplineKey(SplineBase, 0, 10);
                                   Noise(s, 1);
                                   BeatSpike(s);
                                   RampQuantizer(s, 0.5f);
                               },
                               0.0f, 10.0f + NoiseAtZero + 2.0f + 0.0f}),
    [](const ::testing::TestParamInfo<TermCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names and needs them
        // unique, so two rows must still differ after the replacement: "quantizer off" becomes
        // "quantizer_off".
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
