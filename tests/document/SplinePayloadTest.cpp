/*
 * Checks how the key arrays of a "Float Spline" element become the keys of a FloatSplineNode. The
 * fixture's tests parse a JSON fragment and hand it straight to DeserializeSplineNode, then look
 * at the returned status and the spline's components. The SplineElement tests go through
 * JSONDeserializer instead, so they also cover the node table and the log. Payload strings are
 * mostly joined from the key objects that Key writes.
 */
#include "document/SplinePayload.h"

#include <gtest/gtest.h>

#include <string>

#include "LoaderTestHelpers.h"
#include "animation/FloatSplineNode.h"

namespace {

// "{time, value, autotangent, breakpoint, linear}" as a document key object.
std::string Key(float time, float value, bool autotangent = true, bool breakpoint = false,
                bool linear = false) {
    // The flags have to be JSON literals: the number 1 is refused as a boolean, as a case further
    // down shows.
    auto flag = [](bool b) { return b ? "true" : "false"; };
    return "{\"time\": " + std::to_string(time) + ", \"value\": " + std::to_string(value) +
           ", \"autotangent\": " + flag(autotangent) + ", \"breakpoint\": " + flag(breakpoint) +
           ", \"linear\": " + flag(linear) + "}";
}

class SplinePayload : public testing::Test {
protected:
    // Reads payload (the members of a "Float Spline" element) into spline.
    PayloadResult Read(const std::string& payload) {
        // The braces turn the list of members into an object. The check after it separates a typo
        // in a test's own payload from a refusal by DeserializeSplineNode.
        json.Parse(("{" + payload + "}").c_str());
        EXPECT_FALSE(json.HasParseError()) << payload;
        return DeserializeSplineNode(json, spline);
    }
    const std::vector<SplineKey>& Keys(int type) { return spline.components[type].keys; }

    // Read does not reset the spline between calls, so tests that loop over cases build a fresh
    // node for each one.
    rapidjson::Document json;
    FloatSplineNode spline;
};

TEST_F(SplinePayload, ReadsEachComponentByItsName) {
    // The beat components get values of their own (2, 3 and 5) and noise gets two keys, so arrays
    // stored under the wrong component show up as a wrong value or count.
    ASSERT_EQ(Read("\"beat_quantizer\": [" + Key(0, 5) + "], \"noise\": [" + Key(0, 1) + ", " +
                   Key(1, 1) + "], \"beat_spike_intensity\": [" + Key(0, 3) +
                   "], \"base\": [], \"beat_spike_frequency\": [" + Key(0, 2) + "]")
                  .status,
              PayloadStatus::Loaded);
    EXPECT_EQ(Keys(SplineBase).size(), 0u);
    ASSERT_EQ(Keys(SplineNoise).size(), 2u);
    // Asserted rather than expected, because reading element 0 of an empty vector would be
    // undefined behaviour.
    ASSERT_EQ(Keys(SplineBeatSpikeFrequency).size(), 1u);
    EXPECT_EQ(Keys(SplineBeatSpikeFrequency)[0].value, 2.0f);
    ASSERT_EQ(Keys(SplineBeatSpikeIntensity).size(), 1u);
    EXPECT_EQ(Keys(SplineBeatSpikeIntensity)[0].value, 3.0f);
    ASSERT_EQ(Keys(SplineBeatQuantizer).size(), 1u);
    EXPECT_EQ(Keys(SplineBeatQuantizer)[0].value, 5.0f);
}

TEST_F(SplinePayload, OnlyNoiseKeysLeaveTheOtherComponentsEmpty) {
    // Names are case-sensitive: the key under "Base" does not reach the base component, and
    // neither the unknown member nor the absent arrays keep the payload from loading.
    ASSERT_EQ(Read("\"noise\": [" + Key(0, 1) + "], \"Base\": [" + Key(0, 1) + "]").status,
              PayloadStatus::Loaded);
    EXPECT_EQ(Keys(SplineNoise).size(), 1u);
    for (int type :
         {SplineBase, SplineBeatSpikeFrequency, SplineBeatSpikeIntensity, SplineBeatQuantizer})
        EXPECT_TRUE(Keys(type).empty()) << "component " << type;
}

TEST_F(SplinePayload, SortsKeysByTimeAndKeepsEqualTimesInDocumentOrder) {
    ASSERT_EQ(Read("\"base\": [" + Key(4, 40) + ", " + Key(1, 10) + ", " + Key(2, 20) + ", " +
                   Key(1, 11) + "]")
                  .status,
              PayloadStatus::Loaded);
    // The two keys at time 1 differ in value, 10 before 11 as in the payload, so a sort that
    // swapped equal times would fail here.
    const struct { float time, value; } expected[] = {{1, 10}, {1, 11}, {2, 20}, {4, 40}};
    ASSERT_EQ(Keys(SplineBase).size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(Keys(SplineBase)[i].time, expected[i].time) << i;
        EXPECT_EQ(Keys(SplineBase)[i].value, expected[i].value) << i;
    }
}

// A key is inserted with automatic tangents and then takes the document's flags,
// so a key that is not automatic keeps the slope it had when it was inserted.
TEST_F(SplinePayload, FixedTangentIsTheOneComputedAtInsertion) {
    const struct {
        const char* name;
        std::string keys;
        // Expected on both sides of the key at index 1 after sorting, whatever its place in the
        // payload. In "Automatic" the neighbours (0, 0) and (2, 4) give (4 - 0) / (2 - 0) = 2.
        float middleSlope;
    } cases[] = {
        // Inserted last: slope 0, and later neighbours do not change it.
        {"InsertedLast", Key(0, 0) + ", " + Key(1, 1, false) + ", " + Key(2, 2), 0.0f},
        // Inserted between (0, 0) and (2, 2): the neighbour slope 1 stays.
        {"InsertedBetween", Key(0, 0) + ", " + Key(2, 2) + ", " + Key(1, 1, false), 1.0f},
        // Automatic: follows its neighbours.
        {"Automatic", Key(0, 0) + ", " + Key(1, 1) + ", " + Key(2, 4), 2.0f},
    };
    for (const auto& c : cases) {
        // A fresh node keeps the keys of the previous case from becoming neighbours and changing
        // the slopes.
        FloatSplineNode fresh;
        json.Parse(("{\"base\": [" + c.keys + "]}").c_str());
        ASSERT_EQ(DeserializeSplineNode(json, fresh).status, PayloadStatus::Loaded) << c.name;
        const SplineKey& middle = fresh.components[SplineBase].keys.at(1);
        EXPECT_EQ(middle.inTangent, c.middleSlope) << c.name;
        EXPECT_EQ(middle.outTangent, c.middleSlope) << c.name;
    }
}

TEST_F(SplinePayload, StoresTheDocumentsFlagsOverInheritedOnes) {
    // A new key inherits "linear" from the key before it; the document's flag wins.
    ASSERT_EQ(Read("\"base\": [" + Key(0, 0, true, true, true) + ", " +
                   Key(1, 1, false, false, false) + ", " + Key(2, 0, true, false, true) + "]")
                  .status,
              PayloadStatus::Loaded);
    // Key 1 is the opposite of key 0 in all three flags, so any inherited flag would show. Key 2
    // tests the other direction for "linear": on again after a key that has it off.
    const std::vector<SplineKey>& keys = Keys(SplineBase);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_TRUE(keys[0].linear);
    EXPECT_TRUE(keys[0].breakpoint);
    EXPECT_TRUE(keys[0].autotangent);
    EXPECT_FALSE(keys[1].linear);
    EXPECT_FALSE(keys[1].breakpoint);
    EXPECT_FALSE(keys[1].autotangent);
    EXPECT_TRUE(keys[2].linear);
    EXPECT_FALSE(keys[2].breakpoint);
}

TEST_F(SplinePayload, MalformedKeysNameTheirPathAndLeaveTheSplineUntouched) {
    const struct {
        std::string payload;
        // The complete sentence, compared as a whole. Its path counts keys from 0, so noise[1] is
        // the second key; the entry 7 there is no object and is reported as lacking its time.
        const char* problem;
    } cases[] = {
        {"\"base\": {}", "\"base\" is missing or not an array of key objects"},
        {"\"noise\": [" + Key(0, 1) + ", 7]", "\"noise[1].time\" is missing or not a number"},
        {"\"base\": [{\"time\": 0, \"autotangent\": true, \"breakpoint\": false, \"linear\": false}]",
         "\"base[0].value\" is missing or not a number"},
        {"\"base\": [" + Key(0, 1) +
             "], \"beat_quantizer\": [{\"time\": 0, \"value\": 1, "
             "\"autotangent\": 1, \"breakpoint\": false, \"linear\": false}]",
         "\"beat_quantizer[0].autotangent\" is missing or not a boolean"},
        {"\"beat_spike_intensity\": [{\"time\": 0, \"value\": 1, \"autotangent\": true, "
         "\"linear\": false}]",
         "\"beat_spike_intensity[0].breakpoint\" is missing or not a boolean"},
        {"\"beat_spike_frequency\": [{\"time\": 0, \"value\": 1, \"autotangent\": true, "
         "\"breakpoint\": false, \"linear\": \"no\"}]",
         "\"beat_spike_frequency[0].linear\" is missing or not a boolean"},
    };
    for (const auto& c : cases) {
        FloatSplineNode fresh;
        json.Parse(("{" + c.payload + "}").c_str());
        ASSERT_FALSE(json.HasParseError()) << c.payload;
        PayloadResult result = DeserializeSplineNode(json, fresh);
        EXPECT_EQ(result.status, PayloadStatus::Malformed) << c.payload;
        EXPECT_EQ(result.problem, c.problem);
        // Two of the payloads hold a valid key before the bad one. Inserting keys while still
        // checking the rest would leave that key behind and fail here.
        for (const SplineFloatComponent& component : fresh.components)
            EXPECT_TRUE(component.keys.empty());
    }
}

TEST(SplineElement, MalformedKeySkipsTheElementWithItsIndexAndId) {
    LogCapture log;
    JSONDeserializer loader(R"({"nodes": [{"node": "Float Spline", "id": 4, "base": [
        {"time": 0, "value": 0, "autotangent": true, "breakpoint": false}]}]})");
    // The key lacks only "linear", yet the whole element is dropped: id 4 does not enter the node
    // table.
    EXPECT_EQ(loader.nodesById.count(4), 0u);
    EXPECT_TRUE(
        OneErrorContaining(log, {"nodes[0] (id 4) (\"Float Spline\"): \"base[0].linear\" is "
                                 "missing or not a boolean; element skipped"}));
}

TEST(SplineElement, TimeIsNotReachableFromADocument) {
    LogCapture log;
    JSONDeserializer loader(R"({"nodes": [{"node": "Float Spline", "id": 4,
        "slots": {"Time": {"default": 3}, "Quantizer freq": {"default": 0.25}}}]})");
    // The element has no key arrays at all and must still load; at throws if the node was skipped.
    auto* spline = dynamic_cast<FloatSplineNode*>(loader.nodesById.at(4));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->quantizerFreq.Value(), 0.25f);
    // The document asked for 3, so a default of 0 shows that the description of "Time" had no
    // effect, while "Quantizer freq" beside it was applied.
    EXPECT_EQ(spline->time.Default(), 0.0f);
    EXPECT_TRUE(OneErrorContaining(log, {"No such slot: Time"}));
}

}  // namespace
