/*
 * Feeds small JSON texts, parsed by rapidjson, to the vector readers and to NumberToId, and
 * compares the answers with the values each text should give. Both kinds of reader report unusable
 * input as an empty optional, so refusals are tested beside conversions.
 */
#include "document/JSONReaders.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A gtest ASSERT needs a void function, so a parse error is only recorded here and the caller
// still gets the document.
rapidjson::Document Parse(const char* text) {
    rapidjson::Document json;
    json.Parse(text);
    EXPECT_FALSE(json.HasParseError()) << text;
    return json;
}

TEST(ReadVec, ReadsTheComponentsAsFloatsAndIgnoresOtherMembers) {
    rapidjson::Document json = Parse(R"({"w": 4.5, "z": -3, "y": 2, "x": 1.25, "q": "no"})");
    EXPECT_EQ(ReadVec2(json), Vec2(1.25f, 2.0f));
    EXPECT_EQ(ReadVec3(json), Vec3(1.25f, 2.0f, -3.0f));
    EXPECT_EQ(ReadVec4(json), Vec4(1.25f, 2.0f, -3.0f, 4.5f));
}

TEST(ReadVec, RoundsDoublesToTheNearestFloat) {
    rapidjson::Document json = Parse(R"({"x": 0.1, "y": 1e300})");
    std::optional<Vec2> v = ReadVec2(json);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->x, 0.1f);
    // 1e300 is past the float range, yet the component counts as present and becomes infinity.
    EXPECT_TRUE(std::isinf(v->y));
}

TEST(ReadVec, AnswersNothingForAMissingOrMistypedComponent) {
    // The array and the bare number have no members to look up, so the reader has to refuse them
    // by type.
    const char* texts[] = {R"({"x": 1})", R"({"x": 1, "y": "2"})", R"({"x": 1, "y": null})",
                           R"([1, 2])", R"(7)"};
    for (const char* text : texts) {
        rapidjson::Document json = Parse(text);
        EXPECT_FALSE(ReadVec2(json)) << text;
    }
    rapidjson::Document json = Parse(R"({"x": 1, "y": 2, "z": 3})");
    EXPECT_TRUE(ReadVec3(json));
    EXPECT_FALSE(ReadVec4(json));
}

// The range applies after the fraction is dropped: 2147483647.5 gives 2147483647, while 2147483648
// gives nothing.
TEST(NumberToId, TruncatesTowardZeroWithinTheInt32Range) {
    const struct {
        const char* text;
        std::optional<int32_t> id;
    } cases[] = {{"7", 7},
                 {"-7", -7},
                 {"7.9", 7},
                 {"-7.9", -7},
                 {"2147483647", 2147483647},
                 {"-2147483648", INT32_MIN},
                 {"2147483647.5", 2147483647},
                 {"2147483648", std::nullopt},
                 {"-2147483649", std::nullopt},
                 {"1e20", std::nullopt},
                 {"\"7\"", std::nullopt},
                 {"true", std::nullopt}};
    for (const auto& c : cases) {
        rapidjson::Document json = Parse(c.text);
        EXPECT_EQ(NumberToId(json), c.id) << c.text;
    }
}

}  // namespace
