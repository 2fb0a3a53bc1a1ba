/*
 * Checks the keyed float curve by itself: where AddKey places a key, which slopes it and its
 * neighbours get, and what Interpolate returns between, on and outside the keys. The placement and
 * search tests compare the component with a plain linear scan written in the test, over random and
 * extreme times. Keys are edited directly here, so a changed autotangent flag has no effect on the
 * slopes until UpdateTangents runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "animation/SplineFloatComponent.h"

namespace {

struct Sample {
    float time;
    float expected;
};

// Keys are added in the order given, not sorted first, so a test can choose which key is inserted
// between others.
SplineFloatComponent WithKeys(std::initializer_list<std::pair<float, float>> keys) {
    SplineFloatComponent component;
    for (const auto& [time, value] : keys) component.AddKey(time, value);
    return component;
}

void ExpectSamples(SplineFloatComponent& component, std::initializer_list<Sample> samples,
                   const char* what) {
    for (const Sample& sample : samples)
        EXPECT_FLOAT_EQ(component.Interpolate(sample.time), sample.expected)
            << what << " at t = " << sample.time;
}

TEST(SplineFloatComponent, HoldsEndValuesAndIsZeroWithoutKeys) {
    SplineFloatComponent empty;
    ExpectSamples(empty, {{-5, 0}, {0, 0}, {100, 0}}, "no keys");
    SplineFloatComponent single = WithKeys({{2, 7}});
    ExpectSamples(single, {{-5, 7}, {2, 7}, {100, 7}}, "one key");
}

TEST(SplineFloatComponent, TwoAutomaticKeysMakeASmoothstep) {
    SplineFloatComponent curve = WithKeys({{0, 0}, {4, 1}});
    // End keys get slope 0, which makes the segment 3s² - 2s³. At t = 3, s = 0.75 gives 1.6875 -
    // 0.84375 = 0.84375.
    EXPECT_EQ(curve.keys[0].outTangent, 0.0f);
    EXPECT_EQ(curve.keys[1].inTangent, 0.0f);
    ExpectSamples(curve, {{-1, 0}, {0, 0}, {1, 0.15625f}, {2, 0.5f}, {3, 0.84375f}, {4, 1}, {9, 1}},
                  "smoothstep");
}

TEST(SplineFloatComponent, InteriorAutomaticKeysTakeTheCatmullRomSlope) {
    struct Case {
        const char* name;
        std::vector<std::pair<float, float>> keys;
        // The value difference of the two neighbours over their time difference; the middle key's
        // own value plays no part. In the uneven case that is (8 - 0) / (4 - 0) = 2. In the
        // epsilon case a division by 0.00008 would give 37500, so the difference 3 is kept as it
        // is.
        float middleSlope;
    };
    const Case cases[] = {
        {"equal neighbours", {{0, 0}, {1, 1}, {2, 0}}, 0.0f},
        {"straight line", {{0, 0}, {1, 1}, {2, 2}}, 1.0f},
        {"uneven spacing", {{0, 0}, {1, 5}, {4, 8}}, 2.0f},
        // Neighbours closer than 0.0001 beats: the raw value difference stands.
        {"neighbours closer than epsilon", {{0, 0}, {0.00003f, 1}, {0.00008f, 3}}, 3.0f},
    };
    for (const Case& c : cases) {
        SplineFloatComponent curve;
        for (const auto& [time, value] : c.keys) curve.AddKey(time, value);
        ASSERT_EQ(curve.KeyCount(), 3) << c.name;
        EXPECT_FLOAT_EQ(curve.keys[1].inTangent, c.middleSlope) << c.name;
        EXPECT_FLOAT_EQ(curve.keys[1].outTangent, c.middleSlope) << c.name;
        EXPECT_EQ(curve.keys[0].outTangent, 0.0f) << c.name;
        EXPECT_EQ(curve.keys[2].inTangent, 0.0f) << c.name;
    }
    // With slopes 0 and 1 over one beat the segment is 2s² - s³.
    SplineFloatComponent line = WithKeys({{0, 0}, {1, 1}, {2, 2}});
    ExpectSamples(
        line, {{0.25f, 2 * 0.0625f - 0.015625f}, {0.5f, 0.375f}, {0.75f, 2 * 0.5625f - 0.421875f}},
        "first segment");
}

TEST(SplineFloatComponent, InsertionUpdatesTheNeighboursTangents) {
    // The key at 1 comes last but lands between the others. Its neighbours both have the value 0,
    // so its slope is 0.
    SplineFloatComponent curve = WithKeys({{0, 0}, {2, 0}, {1, 1}});
    ASSERT_EQ(curve.keys[1].time, 1.0f);
    EXPECT_EQ(curve.keys[1].outTangent, 0.0f);
    // The former last key becomes interior once (3, 4) follows it: (4 - 1) / (3 - 1).
    curve.AddKey(3, 4);
    EXPECT_FLOAT_EQ(curve.keys[2].outTangent, 1.5f);
    EXPECT_EQ(curve.keys[3].outTangent, 0.0f);
}

TEST(SplineFloatComponent, AManualKeyKeepsTheSlopeItHadWhenCleared) {
    SplineFloatComponent curve = WithKeys({{0, 0}, {1, 1}});
    curve.keys[1].autotangent = false;  // slope 0: it was the last key
    // The key at 1 is now interior and an automatic slope would be 1, but with the flag cleared it
    // keeps 0.
    curve.AddKey(2, 2);
    EXPECT_EQ(curve.keys[1].outTangent, 0.0f);
    curve.keys[1].autotangent = true;
    // Setting the flag in the key recomputes nothing by itself; this call does, giving (2 - 0) /
    // (2 - 0) = 1.
    curve.UpdateTangents(1);
    EXPECT_FLOAT_EQ(curve.keys[1].outTangent, 1.0f);
    curve.UpdateTangents(-1);  // out of range: nothing
    // There are three keys, so 3 is the first index past the end.
    curve.UpdateTangents(3);
}

TEST(SplineFloatComponent, AddKeyReturnsTheIndexAndInheritsLinearFromThePreviousKey) {
    SplineFloatComponent curve;
    EXPECT_EQ(curve.AddKey(5, 1), 0);
    EXPECT_EQ(curve.AddKey(1, 1), 0);
    EXPECT_EQ(curve.AddKey(9, 1), 2);
    curve.keys[0].linear = true;
    // The keys stand at 1, 5 and 9, so 3 goes to index 1 and copies the linear flag of the key at
    // 1. A key placed first, like the one at 0 below, has no predecessor and starts out not
    // linear.
    EXPECT_EQ(curve.AddKey(3, 1), 1);
    EXPECT_TRUE(curve.keys[1].linear);
    EXPECT_TRUE(curve.keys[1].autotangent);
    EXPECT_FALSE(curve.keys[1].breakpoint);
    EXPECT_EQ(curve.AddKey(0, 1), 0);
    EXPECT_FALSE(curve.keys[0].linear);
}

TEST(SplineFloatComponent, LinearSegments) {
    SplineFloatComponent line = WithKeys({{0, 0}, {2, 4}});
    // The flag on a key governs the segment that starts at it.
    line.keys[0].linear = true;
    ExpectSamples(line, {{0, 0}, {0.5f, 1}, {1.5f, 3}, {2, 4}}, "linear");

    // Keys 0.00005 beats apart: the segment keeps the first value throughout.
    SplineFloatComponent step = WithKeys({{0, 2}, {0.00005f, 5}});
    step.keys[0].linear = true;
    ExpectSamples(step, {{0, 2}, {0.00002f, 2}, {0.00005f, 5}}, "closer than epsilon");
}

TEST(SplineFloatComponent, KeysAtTheSameTimeMakeAJump) {
    SplineFloatComponent curve = WithKeys({{0, 0}, {2, 0}});
    EXPECT_EQ(curve.AddKey(1, 5), 1);
    EXPECT_EQ(curve.AddKey(1, 7), 2);  // after the earlier key of equal time
    EXPECT_EQ(curve.keys[1].value, 5.0f);
    // The last of the keys at an equal time wins, so the jump takes effect exactly at 1. Just
    // before it the curve still runs towards the earlier key's 5.
    EXPECT_EQ(curve.FindSegment(1.0f), 2);
    EXPECT_EQ(curve.Interpolate(1.0f), 7.0f);
    EXPECT_NEAR(curve.Interpolate(0.9999f), 5.0f, 0.01f);
}

TEST(SplineFloatComponent, FindSegmentAgreesWithAFullScanWhateverTheCursor) {
    // The fixed seed makes a failure repeatable. Query times reach 10 beats beyond the key range
    // on both sides, to cover the results -1 and last key.
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> keyTime(0, 100), queryTime(-10, 110);
    SplineFloatComponent curve;
    for (int i = 0; i < 200; ++i) curve.AddKey(keyTime(engine), 0);
    // Two keys at exactly 50 make sure that equal times are covered; the first query below asks
    // for that time.
    curve.AddKey(50, 0);
    curve.AddKey(50, 0);

    // The reference result: the last key at or before t, or -1 when t lies before the first key.
    // It keeps no state between calls.
    auto fullScan = [&](float t) {
        int32_t last = -1;
        for (int32_t i = 0; i < curve.KeyCount(); ++i)
            if (curve.keys[i].time <= t) last = i;
        return last;
    };
    std::vector<float> times = {50.0f, -1.0f, 200.0f, 0.0f};
    for (int i = 0; i < 1000; ++i) times.push_back(queryTime(engine));
    // Small forward steps follow the random jumps, so the remembered index is tried both near to
    // and far from the answer.
    for (float t = 0; t < 100; t += 0.37f) times.push_back(t);
    for (float t : times) {
        ASSERT_EQ(curve.FindSegment(t), fullScan(t)) << "t = " << t;
        EXPECT_EQ(curve.lastIndex, fullScan(t));
    }
}

// Keys go after the leading keys whose time is <= theirs, found by a scan from
// the first key: whatever order the keys come in, equal times included, each
// lands where that scan puts it, and the curve comes out the same.
TEST(SplineFloatComponent, KeysLandWhereAScanFromTheFirstKeyPutsThemInAnyOrder) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::mt19937 engine(11);
    // The sizes differ on purpose of coverage: 300 keys on four times give long runs of equal
    // keys, 2000 spread ones a long list.
    std::vector<float> ascending(300), shuffled(300), fewTimes(300), wide(2000);
    std::iota(ascending.begin(), ascending.end(), 0.0f);
    shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), engine);
    std::uniform_int_distribution<int> fewTime(0, 3);
    for (float& time : fewTimes) time = static_cast<float>(fewTime(engine));
    std::uniform_real_distribution<float> wideTime(-1000, 1000);
    for (float& time : wide) time = wideTime(engine);
    std::vector<float> descending(ascending.rbegin(), ascending.rend());

    struct Case {
        const char* name;
        std::vector<float> times;
    };
    const Case cases[] = {
        {"ascending", ascending},
        {"descending", descending},
        {"shuffled", shuffled},
        {"four times, many keys each", fewTimes},
        {"spread wide", wide},
        {"signed zeros and infinities", {0.0f, -0.0f, inf, -inf, 0.0f, inf, -0.0f, -inf, 1.0f}},
        // A time that is not a number compares false with everything.
        {"not a number among them", {2, 1, nan, 3, 0, nan, 1, 2, 5}},
    };
    for (const Case& c : cases) {
        SplineFloatComponent curve;
        for (size_t i = 0; i < c.times.size(); ++i) {
            const float time = c.times[i];
            // This is the rule itself: step over keys while the new time is at or after theirs. A
            // NaN stops it at once, so a NaN key goes to index 0, and a 3 added right after it
            // also stops there and lands in front.
            int32_t scanned = 0;
            while (scanned < curve.KeyCount() && time >= curve.keys[scanned].time) ++scanned;
            // Whole numbers up to 1999 are exact in a float, so the value identifies the key and
            // can settle the order of equal times below.
            const float value = static_cast<float>(i);  // the insertion order
            ASSERT_EQ(curve.AddKey(time, value), scanned) << c.name << ", key " << i;
            ASSERT_EQ(curve.keys[scanned].value, value) << c.name << ", key " << i;
        }
        // Without a NaN, the keys stand by time, equal times in insertion order.
        if (std::none_of(c.times.begin(), c.times.end(), [](float t) { return std::isnan(t); }))
            for (int32_t i = 1; i < curve.KeyCount(); ++i) {
                const SplineKey& before = curve.keys[i - 1];
                const SplineKey& after = curve.keys[i];
                ASSERT_TRUE(before.time < after.time ||
                            (before.time == after.time && before.value < after.value))
                    << c.name << ", keys " << i - 1 << " and " << i;
            }
    }
}

}  // namespace
