/*
 * Pins the name tables used by documents, the lookup rules of EnumMapper and the byte sizes of
 * texture formats. The table rows are checked in both directions, from name to number and back.
 * Failed lookups differ by direction: an unknown name gives -1, an unknown number gives null and
 * one logged error.
 */
#include "document/DocumentEnums.h"

#include <gtest/gtest.h>

#include <string>

#include "document/BytesPerTexel.h"
#include "support/LogCapture.h"

namespace {

// The mapper is held by pointer, so a single test body serves rows from different tables.
struct NameCase {
    const EnumMapper<char>* mapper;
    const char* name;
    int32_t value;
};

class DocumentEnumNames : public testing::TestWithParam<NameCase> {};

TEST_P(DocumentEnumNames, MapBothWays) {
    const NameCase& c = GetParam();
    EXPECT_EQ(c.mapper->GetEnumFromString(c.name), c.value);
    EXPECT_STREQ(c.mapper->GetStringFromEnum(c.value), c.name);
}

INSTANTIATE_TEST_SUITE_P(Tables, DocumentEnumNames,
                         testing::Values(NameCase{&SplineComponentNames, "base", 0},
                                         NameCase{&SplineComponentNames, "noise", 1},
                                         NameCase{&SplineComponentNames, "beat_spike_frequency", 2},
                                         NameCase{&SplineComponentNames, "beat_spike_intensity", 3},
                                         NameCase{&SplineComponentNames, "beat_quantizer", 4},
                                         NameCase{&TextureFormatNames, "RGBA8", 0},
                                         NameCase{&TextureFormatNames, "RGBA16", 1},
                                         NameCase{&TextureFormatNames, "RGBA16F", 2},
                                         NameCase{&TextureFormatNames, "RGBA32F", 3}));

// Near misses in case, length or trailing space must all give -1, and so must a null name.
TEST(EnumMapper, NameLookupIsExactAndCaseSensitive) {
    for (const char* name : {"rgba8", "RGBA8 ", "RGBA", "RGBA16f", "", "Depth32F"})
        EXPECT_EQ(TextureFormatNames.GetEnumFromString(name), -1) << '"' << name << '"';
    EXPECT_EQ(SplineComponentNames.GetEnumFromString("Base"), -1);
    EXPECT_EQ(SplineComponentNames.GetEnumFromString(nullptr), -1);
}

TEST(EnumMapper, UnknownValueLogsAndAnswersNull) {
    // 4 is one past the last named format, and -1 is what a failed name lookup returns, so passing
    // that result on ends in null. A new LogCapture per value keeps the count at one.
    for (int32_t value : {4, -1, 99}) {
        LogCapture log;
        EXPECT_EQ(TextureFormatNames.GetStringFromEnum(value), nullptr);
        ASSERT_EQ(log.CountAt(Error), 1u);
        const std::string message = log.At(Error)[0];
        EXPECT_NE(message.find("EnumMapper::GetStringFromEnum()"), std::string::npos) << message;
        EXPECT_NE(message.find("GetStringFromEnum: Unknown enum: " + std::to_string(value) + "."),
                  std::string::npos)
            << message;
    }
}

TEST(EnumMapper, FirstRowWithAValueWins) {
    // The value 1 has two names and the name "one" has two values; in both directions the earlier
    // row answers, so the row with 2 is not reached by name.
    static const EnumMapperRow<char> Rows[] = {{"one", 1}, {"uno", 1}, {"one", 2}, {"", -1}};
    EnumMapper<char> mapper(Rows);
    EXPECT_STREQ(mapper.GetStringFromEnum(1), "one");
    EXPECT_EQ(mapper.GetEnumFromString("one"), 1);
    EXPECT_EQ(mapper.GetEnumFromString("uno"), 1);
}

// Format 4 has a size although TextureFormatNames has no name for it; other numbers outside the
// range give 0.
TEST(BytesPerTexel, GivesTheSizeOfEachFormatAndZeroForOthers) {
    const struct {
        int32_t format;
        int32_t bytes;
    } cases[] = {{0, 4}, {1, 8}, {2, 8}, {3, 16}, {4, 4}, {5, 0}, {-1, 0}, {1000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(BytesPerTexel(c.format), c.bytes) << "format " << c.format;
}

}  // namespace
