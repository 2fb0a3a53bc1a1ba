// Messages about a document say where the fault stands, as compilers do: a
// syntax error gets "file:line:column: error: reason", the line quoted and a
// caret; every complaint about an element gets the place of the element or
// of the member at fault on the line after its message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/DocumentLocator.h"
#include "document/JSONDeserializer.h"
#include "document/LoadDocument.h"
#include "document/PlaceLines.h"
#include "document/TextLines.h"
#include "support/LogCapture.h"

namespace {

// Splits at line feeds and keeps empty parts, so n line feeds give n + 1 lines and an empty text
// gives one empty line. A stray line feed at the end of a message therefore shows up as an extra
// line in the size checks of the tests.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t end = text.find('\n', start);
        // On the last line end is npos, and the huge count that results is cut by substr to what
        // is left of the text.
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

// The second line has 38 bytes before the run of 'a', so the run ends at column 200038, its
// closing quote is at 200039, and the key that lacks a comma before it starts at 200041, the
// column the LongLine case expects.
std::string LongLineDocument() {
    return "{\"nodes\": [\n  {\"node\": \"Float\", \"id\": 1, \"name\": \"" +
           std::string(200000, 'a') + "\" \"value\": 1}\n]}\n";
}

// One broken text and the parts of the message it must cause. The reason is expected twice, in the
// message itself and again after the place.
struct SyntaxErrorCase {
    const char* name;
    std::string text;
    const char* reason;
    const char* place;  // "line:column"
    // The line as it is shown, not as it is written: a tab appears as a space, the line end is
    // left out and a long line is cut.
    std::string quoted;
    // Spaces up to the fault, then '^'. For an uncut line that is column - 1 spaces; a cut at the
    // front adds the width of the ellipsis.
    std::string caret;
};

class SyntaxErrors : public testing::TestWithParam<SyntaxErrorCase> {};

// Goes through LoadDocument, so it also checks that a syntax error gives a null document and
// exactly one message, with no follow-up complaints. The message has four lines: the logged text,
// the place, the quote and the caret.
TEST_P(SyntaxErrors, NameTheLineAndColumnAndQuoteTheLine) {
    const SyntaxErrorCase& c = GetParam();
    LogCapture log;
    EXPECT_EQ(LoadDocument(c.text.c_str(), nullptr, "demo.vtr"), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].level, Error);
    const std::vector<std::string> lines = SplitLines(log.Messages()[0].text);
    // Must stop the test on failure, because the checks below index the four lines directly.
    ASSERT_EQ(lines.size(), 4u) << log.Messages()[0].text;
    // The message itself stays as it was; the place follows it.
    EXPECT_NE(
        lines[0].find(std::string("]: Document is not valid JSON: ") + c.reason + " (at byte"),
        std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], std::string("demo.vtr:") + c.place + ": error: " + c.reason);
    EXPECT_EQ(lines[2], c.quoted);
    EXPECT_EQ(lines[3], c.caret);
}

// Three characters wide, which is the 3 in the caret offsets of lines cut at the front.
const std::string Ellipsis = "...";

// Columns count bytes from 1, and a tab is one column. In BadNumber, 38 bytes stand before "1.",
// so the '}' found where a digit is due is at column 41 and the caret follows 40 spaces. In
// TrailingGarbageOnTheLastLine the tab is column 1 and the ']' column 2.
INSTANTIATE_TEST_SUITE_P(
    Loader, SyntaxErrors,
    testing::Values(
        SyntaxErrorCase{"MissingComma",
                        "{\"nodes\": [\n"
                        "  {\"node\": \"Document\", \"id\": 1}\n"
                        "  {\"node\": \"Float\", \"id\": 2, \"value\": 1}\n"
                        "]}\n",
                        "Missing a comma or ']' after an array element.", "3:3",
                        "  {\"node\": \"Float\", \"id\": 2, \"value\": 1}", "  ^"},
        // The string runs into the line end, which a JSON string may not hold.
        SyntaxErrorCase{"UnclosedString",
                        "{\"nodes\": [\n"
                        "  {\"node\": \"Document\", \"name\": \"main\n"
                        "  , \"id\": 1}\n"
                        "]}\n",
                        "Invalid escape character in string.", "2:37",
                        "  {\"node\": \"Document\", \"name\": \"main", std::string(36, ' ') + "^"},
        SyntaxErrorCase{"TrailingGarbageOnTheLastLine",
                        "{\"nodes\": []}\n"
                        "\t]",
                        "The document root must not be followed by other values.", "2:2", " ]",
                        " ^"},
        SyntaxErrorCase{"BadNumber",
                        "{\"nodes\": [\n"
                        "  {\"node\": \"Float\", \"id\": 1, \"value\": 1.}\n"
                        "]}",
                        "Miss fraction part in number.", "2:41",
                        "  {\"node\": \"Float\", \"id\": 1, \"value\": 1.}",
                        std::string(40, ' ') + "^"},
        // A CR LF is one line end, and the CR is not shown.
        SyntaxErrorCase{"CrLfLineEnds",
                        "{\"nodes\": [\r\n"
                        "  {\"node\": \"Document\", \"id\": 1}\r\n"
                        "  {\"node\": \"Float\", \"id\": 2, \"value\": 1}\r\n"
                        "]}\r\n",
                        "Missing a comma or ']' after an array element.", "3:3",
                        "  {\"node\": \"Float\", \"id\": 2, \"value\": 1}", "  ^"},
        // A lone CR ends a line as well.
        SyntaxErrorCase{"LoneCrLineEnds",
                        "{\"nodes\": [\r"
                        "  {\"node\": \"Document\", \"id\": 1}\r"
                        "  {\"node\": \"Float\", \"id\": 2, \"value\": 1}\r"
                        "]}\r",
                        "Missing a comma or ']' after an array element.", "3:3",
                        "  {\"node\": \"Float\", \"id\": 2, \"value\": 1}", "  ^"},
        SyntaxErrorCase{"FirstLine",
                        "{\"nodes\": [}\n"
                        "]}\n",
                        "Invalid value.", "1:12", "{\"nodes\": [}", std::string(11, ' ') + "^"},
        // The text ends where the closing brace should be: the caret stands after the line.
        SyntaxErrorCase{"LastLineCutShort",
                        "{\"nodes\": [\n"
                        "  {\"node\": \"Document\", \"id\": 1}\n"
                        "]",
                        "Missing a comma or '}' after an object member.", "3:2", "]", " ^"},
        SyntaxErrorCase{"EmptyText", "", "The document is empty.", "1:1", "", "^"},
        // Only the part of the line around the fault is quoted.
        SyntaxErrorCase{"LongLine", LongLineDocument(),
                        "Missing a comma or '}' after an object member.", "2:200041",
                        Ellipsis + std::string(51, 'a') + "\" \"value\": 1}",
                        std::string(3 + 53, ' ') + "^"}),
    [](const testing::TestParamInfo<SyntaxErrorCase>& info) {
        // GoogleTest makes this part of the test's name, so the names in the table must be unique
        // and hold just letters, digits and underscores.
        return std::string(info.param.name);
    });

// Leaving out the file name must still give a line of the form name:line:column, so that it can be
// read like the others.
TEST(SyntaxErrors, WithoutAFileNameTheDocumentIsCalledDocument) {
    LogCapture log;
    EXPECT_EQ(LoadDocument("{\"nodes\": [}"), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(SplitLines(log.Messages()[0].text).at(1), "document:1:12: error: Invalid value.");
}

// A long line is cut at both ends when the fault stands in its middle.
TEST(TextLines, QuoteCutsALongLineAroundTheColumn) {
    const std::string line = std::string(1000, 'x') + "^here^" + std::string(1000, 'y');
    const std::string text = "first\r\n" + line + "\nlast";
    // "first\r\n" takes 7 bytes, and 1000 'x' and one '^' stand before the 'h' in its line.
    // Counting from 1, that makes column 1002.
    const size_t offset = 7 + 1001;  // the 'h'
    TextLines lines(text);
    EXPECT_EQ(lines.PositionOf(offset).line, 2u);
    EXPECT_EQ(lines.PositionOf(offset).column, 1002u);
    const std::vector<std::string> quote = SplitLines(lines.Quote(offset));
    ASSERT_EQ(quote.size(), 2u);
    // The quote starts half its width before the fault, at index 1001 - half of the line. The
    // caret line needs the same half plus 3 for the leading ellipsis.
    const size_t half = TextLines::QuoteWidth / 2;
    EXPECT_EQ(quote[0], Ellipsis + line.substr(1001 - half, TextLines::QuoteWidth) + Ellipsis);
    EXPECT_EQ(quote[1], std::string(3 + half, ' ') + "^");
    // The caret is the last character of its line, so its index there is also the index of the
    // byte above it. This ties the two lines together without relying on the width arithmetic.
    EXPECT_EQ(quote[0][quote[1].size() - 1], 'h');
}

// Bytes that a terminal or the panel would not show one to a column are
// replaced, so the caret stays under its byte.
TEST(TextLines, QuoteKeepsOneColumnPerByte) {
    // The tab becomes a space, and the two bytes of the accented letter and the control byte
    // become one '?' apiece. The 'x' thus keeps its index 11, and the caret follows 11 spaces.
    const std::string text = "\t\"caf\xc3\xa9\x01\": x";
    const std::vector<std::string> quote = SplitLines(TextLines(text).Quote(text.find('x')));
    ASSERT_EQ(quote.size(), 2u);
    EXPECT_EQ(quote[0], " \"caf???\": x");
    EXPECT_EQ(quote[1], std::string(11, ' ') + "^");
}

// Line numbers are kept per block of text: every offset, also those next to a
// block's edge and in the middle of a CR LF, must come out as counted plainly.
TEST(TextLines, PositionsMatchCountingFromTheStart) {
    std::string text;
    const char* lineEnds[] = {"\n", "\r\n", "\r"};
    // Line lengths vary from 0 to below 700 and the three line ends take turns, so line starts
    // fall at irregular distances from the block edges.
    for (size_t line = 0; text.size() < 13000; ++line) {
        text += std::string(line * 37 % 700, 'a');
        text += lineEnds[line % 3];
    }
    // A CR LF across a block edge, a line end just before another one.
    text.replace(4095, 2, "\r\n");
    // This and the replacement above keep the text's length. They may join or split neighbouring
    // line ends, which does no harm, as the expected positions are counted from the finished text.
    text[8191] = '\n';
    TextLines lines(text);
    size_t line = 1;
    size_t column = 1;
    // Runs up to and including the text's size, since a fault can stand just after the last byte,
    // as in a document cut short. The position is compared before the byte at offset is counted,
    // so a line end belongs to the line it closes.
    for (size_t offset = 0; offset <= text.size(); ++offset) {
        const TextPosition position = lines.PositionOf(offset);
        ASSERT_EQ(position.line, line) << offset;
        ASSERT_EQ(position.column, column) << offset;
        if (offset == text.size()) break;
        // The CR of a CR LF does not end the line; its LF does. In "ab\r\n" the CR is at column 3,
        // the LF at column 4, and the next byte starts a new line at column 1.
        const bool ends =
            text[offset] == '\n' ||
            (text[offset] == '\r' && (offset + 1 == text.size() || text[offset + 1] != '\n'));
        if (ends) {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    // An offset beyond the text is answered with the last line instead of one further on.
    EXPECT_EQ(lines.PositionOf(text.size() + 50).line, line);
}

// Complaints about elements: the message as before, then the place of the
// member at fault (or of the element), found in the document's own text.
struct ComplaintCase {
    const char* name;
    std::string text;
    // Most rows expect an Error, but a repeated id is a Warning, so the level is part of the row.
    int level;
    const char* message;  // a part of the message's first line
    // Made of file:line:column, the element's index in "nodes", its id in parentheses and the
    // quoted path of the member. The id is left out where the element has no usable one, and the
    // path where the element as a whole is meant.
    const char* place;    // the line after it
};

class ElementComplaints : public testing::TestWithParam<ComplaintCase> {};

// Other messages from the same document are passed over, since a broken element may cause more
// than one complaint. The one looked for must occur exactly once, so both a missing and a doubled
// complaint fail the test.
TEST_P(ElementComplaints, AreFollowedByTheirPlace) {
    const ComplaintCase& c = GetParam();
    LogCapture log;
    JSONDeserializer loader(c.text.c_str(), "demo.vtr");
    std::vector<std::string> found;
    for (const CapturedLog& message : log.Messages()) {
        if (message.level != c.level) continue;
        const std::vector<std::string> lines = SplitLines(message.text);
        if (lines[0].find(c.message) == std::string::npos) continue;
        // Two lines mean message and place with no quoted text, unlike the four lines of a syntax
        // error.
        ASSERT_EQ(lines.size(), 2u) << message.text;
        found.push_back(lines[1]);
    }
    ASSERT_EQ(found.size(), 1u) << "messages containing: " << c.message;
    EXPECT_EQ(found[0], c.place);
}

const char* const Head = "{\"nodes\": [\n  {\"node\": \"Document\", \"id\": 1},\n";

// A member is placed at its key, an array element at its value. In DanglingIdOfAValueSlot 33 bytes
// stand before the key "id", which gives column 34, not that of the 42. In DanglingIdInAnArray the
// 99 itself is at column 50. Keys appear in the path without their escapes, as the slot named "}
// in AfterTrickyStrings shows.
INSTANTIATE_TEST_SUITE_P(
    Loader, ElementComplaints,
    testing::Values(
        ComplaintCase{
            "UnknownClass", std::string(Head) + "  {\"id\": 2,\n   \"node\": \"Flaot\"}\n]}", Error,
            "\"node\" names no node class: \"Flaot\"", "demo.vtr:4:4: nodes[1] (id 2), \"node\""},
        ComplaintCase{"UnknownSlot",
                      std::string(Head) + "  {\"node\": \"Graph\", \"id\": 2,\n"
                                          "   \"slots\": {\n"
                                          "     \"nodes\": [1],\n"
                                          "     \"Nope\": 1}}\n]}",
                      Error, "No such slot: Nope", "demo.vtr:6:6: nodes[1] (id 2), \"slots.Nope\""},
        ComplaintCase{
            "DanglingIdInAnArray",
            std::string(Head) + "  {\"node\": \"Graph\", \"id\": 2, \"slots\": {\"nodes\": [1,\n"
                                "                                                 99]}}\n]}",
            Error, "no node has id 99", "demo.vtr:4:50: nodes[1] (id 2), \"slots.nodes[1]\""},
        ComplaintCase{"DanglingIdOfAValueSlot",
                      std::string(Head) +
                          "  {\"node\": \"Floats To Vec3\", \"id\": 2,\n"
                          "   \"slots\": {\"X\": {\"default\": 0, \"id\": 42}}}\n]}",
                      Error, "no node has id 42", "demo.vtr:4:34: nodes[1] (id 2), \"slots.X.id\""},
        ComplaintCase{
            "DanglingSingleId",
            std::string(Head) + "  {\"node\": \"Graph\", \"id\": 2},\n" +
                "  {\"node\": \"Document\", \"id\": 3, \"slots\": {\"properties\": 77}}\n]}",
            Error, "no node has id 77", "demo.vtr:4:43: nodes[2] (id 3), \"slots.properties\""},
        ComplaintCase{"BadBase64",
                      std::string(Head) +
                          "  {\"node\": \"Texture\", \"id\": 2, \"width\": 1, \"height\": 1,\n"
                          "   \"type\": \"RGBA8\",\n"
                          "   \"base64\": 17}\n]}",
                      Error, "\"base64\" is missing or not a string",
                      "demo.vtr:5:4: nodes[1] (id 2), \"base64\""},
        ComplaintCase{"OversizedTexture",
                      std::string(Head) +
                          "  {\"node\": \"Texture\", \"id\": 2, \"width\": 1, \"height\": 99999,\n"
                          "   \"type\": \"RGBA8\", \"base64\": \"\"}\n]}",
                      Error, "texture size 1 x 99999 is outside",
                      "demo.vtr:3:44: nodes[1] (id 2), \"height\""},
        ComplaintCase{"SplineKeyMember",
                      std::string(Head) +
                          "  {\"node\": \"Float Spline\", \"id\": 2, \"base\": [\n"
                          "    {\"time\": 0, \"value\": 0, \"autotangent\": true, \"breakpoint\": "
                          "false, \"linear\": false},\n"
                          "    {\"time\": 1, \"value\": 1, \"autotangent\": true, \"breakpoint\": "
                          "false, \"linear\": \"no\"}]}\n]}",
                      Error, "\"base[1].linear\" is missing or not a boolean",
                      "demo.vtr:5:71: nodes[1] (id 2), \"base[1].linear\""},
        // A missing member: the element's own place.
        ComplaintCase{"MissingValue", std::string(Head) + "  {\"node\": \"Float\", \"id\": 2}\n]}",
                      Error, "\"value\" is missing or not a number",
                      "demo.vtr:3:3: nodes[1] (id 2)"},
        ComplaintCase{"NotAnObject", std::string(Head) + "  [\"Float\", 2]\n]}", Error,
                      "nodes[1] is not an object", "demo.vtr:3:3: nodes[1]"},
        ComplaintCase{
            "IdNotAnInteger",
            std::string(Head) + "  {\"node\": \"Float\", \"id\": \"2\", \"value\": 1}\n]}", Error,
            "\"id\" is missing or not a 32-bit integer", "demo.vtr:3:21: nodes[1], \"id\""},
        ComplaintCase{
            "RepeatedId", std::string(Head) + "  {\"node\": \"Properties\",\n   \"id\": 1}\n]}",
            Warning, "an earlier element has id 1 too", "demo.vtr:4:4: nodes[1] (id 1), \"id\""},
        // Brackets, quotes and escapes inside strings do not mislead the search.
        ComplaintCase{
            "AfterTrickyStrings",
            "{\"nodes\": [\n"
            "  {\"node\": \"Document\", \"id\": 1, \"name\": \"]}\\\"[{,\", \"x\": [\"}\"]},\n"
            "  {\"node\": \"Graph\", \"id\": 2, \"slots\": {\"\\\"}\": 1}}\n]}",
            Error, "No such slot: \"}", "demo.vtr:3:40: nodes[1] (id 2), \"slots.\"}\""},
        ComplaintCase{"RootWithoutANodesArray", "{\"other\": [],\n \"nodes\": {}}", Error,
                      "Document root is not an object with a \"nodes\" array",
                      "demo.vtr:2:2: \"nodes\""}),
    [](const testing::TestParamInfo<ComplaintCase>& info) { return std::string(info.param.name); });

// A key written twice is two members, each found where it stands.
TEST(ElementComplaints, ARepeatedKeyIsFoundAtEachOfItsPlaces) {
    // Both complaints carry the same path, "slots.No", so the column alone tells them apart: the
    // first key is at 49, and the 9 bytes of the first member with its comma and space put the
    // second at 58. A search by name would give 49 twice.
    LogCapture log;
    JSONDeserializer loader(
        "{\"nodes\": [{\"node\": \"Graph\", \"id\": 1, \"slots\": {\"No\": 1, \"No\": 2}}]}",
        "a.vtr");
    const std::vector<std::string> errors = log.At(Error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(SplitLines(errors[0]).at(1), "a.vtr:1:49: nodes[0] (id 1), \"slots.No\"");
    EXPECT_EQ(SplitLines(errors[1]).at(1), "a.vtr:1:58: nodes[0] (id 1), \"slots.No\"");
}

// The first bracket is at column 11 and opens level 2, so level 1001 is opened by the thousandth
// bracket, at column 1010. The brackets are also left unclosed, yet the depth is the one thing
// reported.
TEST(ElementComplaints, NestingTooDeepNamesWhereTheLimitIsPassed) {
    LogCapture log;
    const std::string text = "{\"nodes\": [],\n \"extra\": " + std::string(1200, '[');
    EXPECT_EQ(LoadDocument(text.c_str(), nullptr, "deep.vtr"), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    // The root and its first 999 brackets make 1000 levels.
    EXPECT_EQ(SplitLines(log.Messages()[0].text).at(1),
              "deep.vtr:2:" + std::to_string(11 + 999) + ": level 1001 opens here");
}

struct PlaceLineCase {
    const char* line;
    bool place;
};

// A place needs a name that is not empty, then a line and a column, both numeric and both followed
// by a colon. The row with "a:1:2:" shows that a place quoted later in an ordinary message does
// not count.
TEST(PlaceLines, AreKnownByFileLineAndColumn) {
    const PlaceLineCase cases[] = {
        {"demo.vtr:4:7: error: Invalid value.", true},
        {"engine/main/uber.shader:13:7: error: x", true},
        {"document:1:1: nodes[0]", true},
        {"demo.vtr:4: error", false},
        {"demo.vtr:4:x: error", false},
        {"demo.vtr:4:7 error", false},
        {":4:7: nothing named", false},
        {"[JSONDeserializer::ConnectSlots():3]: No such slot: a:1:2: b", false},
        {"No such slot: x", false},
    };
    for (const PlaceLineCase& c : cases) EXPECT_EQ(PlaceLines::IsPlace(c.line), c.place) << c.line;
}

// The first line moves behind everything that follows it, provided the second line is a place; the
// quote and caret stay attached to that place. Without a place line the text comes back unchanged,
// also when it has further lines or just one.
TEST(PlaceLines, PlacesFirstMovesTheMessageAfterItsPlace) {
    EXPECT_EQ(PlaceLines::PlacesFirst("[f():1]: Bad.\ndemo.vtr:2:3: error: Bad.\n  x\n  ^"),
              "demo.vtr:2:3: error: Bad.\n  x\n  ^\n[f():1]: Bad.");
    EXPECT_EQ(PlaceLines::PlacesFirst("[f():1]: Bad.\nmore text"), "[f():1]: Bad.\nmore text");
    EXPECT_EQ(PlaceLines::PlacesFirst("[f():1]: Bad."), "[f():1]: Bad.");
}

// Values asked for in any order, in containers met before and new ones, are
// found where their text stands.
TEST(DocumentLocator, FindsMembersAndElementsInAnyOrder) {
    // The leading space puts the root at offset 1. The string in "b" holds a bracket and an
    // escaped quote, which a search must not take for structure, and the key "a" occurs twice.
    const char text[] = " {\"a\": [10, {\"b\": \"[\\\"\"}, 30], \"c\": {\"d\": null}, \"a\": 5}";
    rapidjson::Document json;
    json.Parse(text);
    ASSERT_FALSE(json.HasParseError());
    // One locator answers all the cases below, so whatever it keeps from an earlier search must
    // not spoil a later one.
    DocumentLocator locator(text);
    // Members are taken by position, because json["a"] would give the first "a" both times. These
    // references point into json, which must stay unchanged while the paths built from them are in
    // use.
    const rapidjson::Value& firstA = json.MemberBegin()->value;
    const rapidjson::Value& secondA = (json.MemberBegin() + 2)->value;
    const rapidjson::Value& c = (json.MemberBegin() + 1)->value;
    const std::string source(text);
    struct {
        // Runs from the root down to the value sought, one entry per level, and identifies values
        // by address.
        std::vector<const rapidjson::Value*> path;
        size_t offset;
        // How many levels below the root were found, so the root alone gives 0 and a complete path
        // one less than its number of entries.
        size_t steps;
    } cases[] = {
        {{&json, &c, &c["d"]}, source.find("\"d\""), 2},
        {{&json, &firstA, &firstA[2]}, source.find("30"), 2},
        {{&json, &firstA, &firstA[1], &firstA[1]["b"]}, source.find("\"b\""), 3},
        {{&json, &secondA}, source.rfind("\"a\""), 1},
        {{&json, &firstA, &firstA[0]}, source.find("10"), 2},
        {{&json}, 1, 0},
        // A value that is not in the container: found as far as the path holds.
        {{&json, &c, &firstA[0]}, source.find("\"c\""), 1},
    };
    // The order is mixed on purpose: "c" comes before the first "a", which stands earlier in the
    // text, and the array is visited again after the second "a".
    for (const auto& check : cases) {
        const DocumentLocator::Found found = locator.Locate(check.path);
        EXPECT_EQ(found.offset, check.offset) << check.path.size();
        EXPECT_EQ(found.steps, check.steps) << check.path.size();
    }
    // The root has no key and is left out; the three entries below it give "a", "[1]" and ".b".
    EXPECT_EQ(DocumentLocator::KeyPath({&json, &firstA, &firstA[1], &firstA[1]["b"]}, 1, 3),
              "a[1].b");
    // Follow goes the other way, from a written path to values, again without the root. Where a
    // key is repeated it takes the first.
    EXPECT_EQ(DocumentLocator::Follow(json, "a[1].b"),
              (std::vector<const rapidjson::Value*>{&firstA, &firstA[1], &firstA[1]["b"]}));
    // The array has three elements, so [7] leads nowhere and the result ends with the last value
    // reached, the array itself.
    EXPECT_EQ(DocumentLocator::Follow(json, "a[7].b"),
              std::vector<const rapidjson::Value*>{&firstA});
}

}  // namespace
