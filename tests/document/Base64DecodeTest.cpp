/*
 * Checks Base64Decode with a table of texts and their bytes, then with two inputs built in code: a
 * text holding a zero byte and one that spells the whole range of byte values. The table fixes
 * where decoding ends and that leftover bits too few for a byte are dropped: "TWE" has 18 bits and
 * gives two bytes, "T" has 6 and gives none.
 */
#include "document/Base64Decode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Base64Case {
    const char* text;
    std::string bytes;
};

class Base64DecodeCases : public testing::TestWithParam<Base64Case> {};

TEST_P(Base64DecodeCases, DecodesUpToTheFirstCharacterOutsideTheAlphabet) {
    EXPECT_EQ(Base64Decode(GetParam().text), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Base64, Base64DecodeCases,
    testing::Values(Base64Case{"TWFu", "Man"}, Base64Case{"TWE=", "Ma"}, Base64Case{"TWE", "Ma"},
                    Base64Case{"TQ", "M"}, Base64Case{"T", ""},
                    Base64Case{"TW Fu", "M"},             // the space ends the data
                    Base64Case{"TWFu\nTWFu", "Man"},      // so does a line break
                    Base64Case{"TWFuTWE=TWFu", "ManMa"},  // and the first '='
                    Base64Case{"", ""}, Base64Case{"////", "\xff\xff\xff"},
                    Base64Case{"+/+/", "\xfb\xff\xbf"},
                    Base64Case{"AAAA", std::string(3, '\0')},  // zero bytes are data
                    Base64Case{"EBESE0A=", "\x10\x11\x12\x13\x40"},
                    Base64Case{"TWFu-TWFu", "Man"}));

// The explicit length 9 keeps the zero byte and what follows in view; built from the pointer
// alone, the view would end before them.
TEST(Base64Decode, TakesZeroBytesInTheTextAsTheEnd) {
    EXPECT_EQ(Base64Decode(std::string_view("TWFu\0TWFu", 9)), "Man");
}

TEST(Base64Decode, DecodesEveryByteValue) {
    // "AAECAwQFBgc..." spells 0, 1, 2, ..., 255.
    static const char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (int byte = 0; byte < 256; byte += 3) {
        // The last round starts at 255 and wraps to 0 and 1, so 86 triples decode to 258 bytes,
        // hence the check for at least 256.
        uint32_t triple = (byte << 16) | (((byte + 1) & 255) << 8) | ((byte + 2) & 255);
        for (int shift = 18; shift >= 0; shift -= 6) text += Alphabet[(triple >> shift) & 63];
    }
    std::string bytes = Base64Decode(text);
    ASSERT_GE(bytes.size(), 256u);
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(static_cast<unsigned char>(bytes[byte]), byte) << "byte " << byte;
}

}  // namespace
