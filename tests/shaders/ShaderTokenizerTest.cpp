/*
 * Checks how stub text is cut into numbered lines and typed tokens, and what goes to the log when
 * a quoted string is never closed. The tests put their text in an ExactText, run the tokenizer on
 * its view and compare the result with hand-written values. Tokens point into that text, so it
 * must stay alive while they are read. Reports arrive through the log rather than as return
 * values, so a LogCapture is set up before the call it watches. The last tests hold LineWalker
 * against SplitLines, and SkimLine against TokenizeLine, so that the different ways of reading a
 * line can't drift apart.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

#include "shaders/ShaderTokenizer.h"
#include "shaders/StubTestHelpers.h"

using namespace Shaders;

namespace {

// For a quoted string, value and length differ: value leaves out the quote marks but keeps
// backslashes, while length counts all the characters taken from the text. The string a\"b between
// quote marks has a value of 4 characters and a length of 6.
struct ExpectedToken {
    int32_t kind;
    std::string value;
    size_t length;
};

struct TokenCase {
    const char* title;
    std::string text;  // one line
    std::vector<ExpectedToken> tokens;
};

// A colon is a token of its own where a token begins but stays inside a word already begun, so
// ":name" gives two tokens and "a:b" one. Parentheses don't end a word, whereas blanks, ";", "=",
// "/" and a quote mark do. Keywords must match in full and in case, so "Float" and "floats" are
// plain words.
const TokenCase TokenCases[] = {
    {"colon opens a token", ":name", {{ColonToken, ":", 1}, {NameToken, "name", 4}}},
    {"colon inside a word", "a:b", {{WordToken, "a:b", 3}}},
    {"word runs to a delimiter", "vec3(x)", {{WordToken, "vec3(x)", 7}}},
    {"words are matched whole",
     "Float floats floa float",
     {{WordToken, "Float", 5},
      {WordToken, "floats", 6},
      {WordToken, "floa", 4},
      {FloatToken, "float", 5}}},
    {"types",
     "vec2 vec3 vec4 mat4 sampler2D sampler2DMS sampler2DShadow void",
     {{Vec2Token, "vec2", 4},
      {Vec3Token, "vec3", 4},
      {Vec4Token, "vec4", 4},
      {Mat4Token, "mat4", 4},
      {Sampler2DToken, "sampler2D", 9},
      {Sampler2DMSToken, "sampler2DMS", 11},
      {Sampler2DShadowToken, "sampler2DShadow", 15},
      {VoidToken, "void", 4}}},
    {"directives",
     "name returns input output param global",
     {{NameToken, "name", 4},
      {ReturnsToken, "returns", 7},
      {InputToken, "input", 5},
      {OutputToken, "output", 6},
      {ParamToken, "param", 5},
      {GlobalToken, "global", 6}}},
    {"reserved words",
     "section min max def scale linear logarithmic uniform",
     {{SectionToken, "section", 7},
      {MinToken, "min", 3},
      {MaxToken, "max", 3},
      {DefToken, "def", 3},
      {ScaleToken, "scale", 5},
      {LinearToken, "linear", 6},
      {LogarithmicToken, "logarithmic", 11},
      {UniformToken, "uniform", 7}}},
    {"more reserved words",
     "using auto option ui macro choice",
     {{UsingToken, "using", 5},
      {AutoToken, "auto", 4},
      {OptionToken, "option", 6},
      {UiToken, "ui", 2},
      {MacroToken, "macro", 5},
      {ChoiceToken, "choice", 6}}},
    {"single-character delimiters",
     "x;=y/z",
     {{WordToken, "x", 1},
      {SemicolonToken, ";", 1},
      {EqualsToken, "=", 1},
      {WordToken, "y", 1},
      {WordToken, "/", 1},
      {WordToken, "z", 1}}},
    {"line comment runs to the end",
     "x// a ; \" = :",
     {{WordToken, "x", 1}, {LineCommentToken, "// a ; \" = :", 12}}},
    {"doc comment is three characters",
     "//!param",
     {{DocCommentToken, "//!", 3}, {ParamToken, "param", 5}}},
    {"quoted string keeps backslashes",
     "\"a\\\"b\"c",
     {{QuoteToken, "a\\\"b", 6}, {WordToken, "c", 1}}},
    {"quoted string holds delimiters", "\"a b;c//d\"", {{QuoteToken, "a b;c//d", 10}}},
    {"empty quoted string", "\"\"x", {{QuoteToken, "", 2}, {WordToken, "x", 1}}},
    {"quote closes a word", "ab\"c\"", {{WordToken, "ab", 2}, {QuoteToken, "c", 3}}},
    {"bytes beyond ASCII belong to words", "\xff\xfe:\x80", {{WordToken, "\xff\xfe:\x80", 4}}},
};

TEST(ShaderTokenizer, RecognisesTokens) {
    for (const TokenCase& c : TokenCases) {
        SCOPED_TRACE(c.title);
        // Made anew for each row, so that the check for an empty log at the end concerns this row
        // alone.
        LogCapture log;
        ExactText text(c.text);
        std::vector<ShaderLine> lines = SplitLines(text.View());
        ASSERT_EQ(lines.size(), 1u);
        // Stops here on a wrong count, because the loop below indexes the tokens by the position
        // of the expected ones.
        ASSERT_EQ(lines[0].tokens.size(), c.tokens.size());
        // Tokens cover the line, apart from the blanks between them.
        const char* covered = text.View().data();
        for (size_t i = 0; i < c.tokens.size(); ++i) {
            const ShaderToken& token = lines[0].tokens[i];
            EXPECT_EQ(token.kind, c.tokens[i].kind) << "token " << i;
            EXPECT_EQ(token.Value(), c.tokens[i].value) << "token " << i;
            EXPECT_EQ(token.length, c.tokens[i].length) << "token " << i;
            // Must hold before the next check, which builds a string from the range between
            // covered and the token's start; a start before covered would make that range invalid.
            ASSERT_GE(token.start, covered);
            // The skipped stretch may hold only spaces and tabs. An empty stretch passes too, as
            // between "x" and ";" in "x;=y/z".
            EXPECT_EQ(std::string(covered, token.start).find_first_not_of(" \t"),
                      std::string::npos);
            covered = token.start + token.length;
        }
        // The last token has to reach the very end of the text. This works because no row ends in
        // a blank; a new row with trailing blanks would fail here.
        EXPECT_EQ(covered, text.View().data() + text.View().size());
        EXPECT_TRUE(log.Messages().empty());
    }
}

// In these rows length is the size of value plus one, for the opening quote mark: "abc without its
// end has a value of 3 characters and a length of 4. The line break that stops the string belongs
// to neither.
struct QuoteCase {
    const char* title;
    std::string text;
    std::string value;
    size_t length;
};

// Quoted strings that run into a line break or the end of the text.
const QuoteCase UnfinishedQuotes[] = {
    {"end of text", "\"abc", "abc", 4},
    {"lone quote at the end", "\"", "", 1},
    {"backslash at the end", "\"ab\\", "ab\\", 4},
    {"escaped quote at the end", "\"ab\\\"", "ab\\\"", 5},
    {"line feed", "\"ab\ncd\"", "ab", 3},
    {"carriage return", "\"ab\rcd\"", "ab", 3},
    {"backslash before a line break", "\"ab\\\ncd\"", "ab\\", 4},
};

// An unfinished string still yields a usable token, marked as not closed, together with exactly
// one Error. A backslash can't carry the string across a line break: it stays in the value and the
// token ends before the break.
TEST(ShaderTokenizer, UnfinishedQuoteEndsBeforeTheStop) {
    for (const QuoteCase& c : UnfinishedQuotes) {
        SCOPED_TRACE(c.title);
        LogCapture log;
        ExactText text(c.text);
        // The 7 is passed in only to be found again in the message; GetNextQuote is told the line
        // number by its caller.
        ShaderToken token =
            GetNextQuote(text.View().data(), text.View().data() + text.View().size(), 7);
        EXPECT_EQ(token.kind, QuoteToken);
        EXPECT_FALSE(token.closed);
        EXPECT_EQ(token.length, c.length);
        EXPECT_EQ(token.Value(), c.value);
        EXPECT_EQ(LoggedMessages(log),
                  std::vector<LoggedMessage>(
                      {{Error, "Shaders::GetNextQuote", "Unfinished quotemark in line 7."}}));
    }
}

TEST(ShaderTokenizer, ClosedQuoteIncludesItsQuoteMarks) {
    LogCapture log;
    ExactText text(
        "\"a\\\\\"b\"");  // "a\\" then b": the escaped backslash does not escape the quote
    // Reads a single token, five characters long, and leaves b" unread. That rest holds a quote
    // mark with no partner, so tokenizing further would spoil the check for an empty log.
    ShaderToken token =
        GetNextToken(text.View().data(), text.View().data() + text.View().size(), 1);
    EXPECT_EQ(token.kind, QuoteToken);
    EXPECT_TRUE(token.closed);
    EXPECT_EQ(token.length, 5u);
    EXPECT_EQ(token.Value(), "a\\\\");
    EXPECT_TRUE(log.Messages().empty());
}

TEST(ShaderTokenizer, SplitLinesNumbersLinesByCarriageReturns) {
    struct Case {
        const char* title;
        std::string text;
        std::vector<int32_t> lineNumbers;
    };
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\nc", {1, 2, 3}}, {"bare LF counts nothing", "a\nb\nc", {1, 1, 1}},
        {"bare CR", "a\rb\rc", {1, 2, 3}},   {"blank lines in CR LF", "a\r\n\r\n  \t\r\nb", {1, 4}},
        {"CR CR LF", "a\r\r\nb", {1, 3}},    {"leading breaks", "\r\n\r\na", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ExactText text(c.text);
        std::vector<int32_t> numbers;
        for (const ShaderLine& line : SplitLines(text.View())) numbers.push_back(line.line);
        EXPECT_EQ(numbers, c.lineNumbers);
    }
}

// The text of a line keeps its blanks at both ends, although the tokens skip them. The first line
// gives three tokens: "indented", "x" and ";".
TEST(ShaderTokenizer, SplitLinesKeepsWholeLineTexts) {
    ExactText text("  \tindented x;  \r\n\r\n   \t \nlast line");
    std::vector<ShaderLine> lines = SplitLines(text.View());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "  \tindented x;  ");
    EXPECT_EQ(lines[0].tokens.size(), 3u);
    EXPECT_EQ(lines[1].text, "last line");
    EXPECT_EQ(lines[1].tokens.size(), 2u);
}

TEST(ShaderTokenizer, BlankTextGivesNoLines) {
    for (const std::string& blank :
         {std::string(), std::string(" \t"), std::string("\r\n\n\r"), std::string(" \r\n\t")}) {
        ExactText text(blank);
        EXPECT_TRUE(SplitLines(text.View()).empty());
    }
}

TEST(ShaderTokenizer, UnfinishedQuoteNamesItsLine) {
    LogCapture log;
    ExactText text("a\r\n\"open\r\n\"closed\" \"again");
    std::vector<ShaderLine> lines = SplitLines(text.View());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].tokens[0].Value(), "open");
    EXPECT_EQ(lines[2].tokens.size(), 2u);
    EXPECT_EQ(lines[2].tokens[1].Value(), "again");
    EXPECT_EQ(LoggedMessages(log),
              std::vector<LoggedMessage>(
                  {{Error, "Shaders::GetNextQuote", "Unfinished quotemark in line 2."},
                   {Error, "Shaders::GetNextQuote", "Unfinished quotemark in line 3."}}));
}

// The expected values are given with explicit lengths, since a plain literal would be cut at its
// first NUL. The whole line has 14 bytes: 3 for the word, 5 for the string with its quote marks, 4
// for the comment and 2 blanks.
TEST(ShaderTokenizer, NulBytesAreOrdinaryCharacters) {
    ExactText text(Bytes("a\0b \"c\0d\" //\0e"));
    std::vector<ShaderLine> lines = SplitLines(text.View());
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0].tokens.size(), 3u);
    EXPECT_EQ(lines[0].tokens[0].Value(), std::string_view("a\0b", 3));
    EXPECT_EQ(lines[0].tokens[1].Value(), std::string_view("c\0d", 3));
    EXPECT_EQ(lines[0].tokens[2].Value(), std::string_view("//\0e", 4));
    EXPECT_EQ(lines[0].text.size(), 14u);
}

// Three extremes of a line of about a million characters: one huge word, as many tokens as
// characters, and one huge comment.
TEST(ShaderTokenizer, MegabyteLinesStayInsideTheText) {
    const size_t size = 1 << 20;
    {
        ExactText text(std::string(size, 'x'));
        std::vector<ShaderLine> lines = SplitLines(text.View());
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].tokens.size(), 1u);
        EXPECT_EQ(lines[0].tokens[0].length, size);
    }
    {
        // After a colon token the next colon again stands where a token begins, so each one
        // becomes a token and the last starts at the final byte.
        ExactText text(std::string(size, ':'));
        std::vector<ShaderLine> lines = SplitLines(text.View());
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].tokens.size(), size);
        EXPECT_EQ(lines[0].tokens.back().start, text.View().data() + size - 1);
    }
    {
        ExactText text("//" + std::string(size, '/'));
        std::vector<ShaderLine> lines = SplitLines(text.View());
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].tokens.size(), 1u);
        EXPECT_EQ(lines[0].tokens[0].kind, LineCommentToken);
        EXPECT_EQ(lines[0].tokens[0].length, size + 2);
    }
}


// The two numbers count differently: line rises with carriage returns only, editorLine with every
// break, taking CR LF as one. After "a\n\r" the next line is therefore 2 by the first and 3 by the
// second. firstToken is the offset of the first character that isn't a space or tab.
struct WalkedLine {
    int32_t line;
    int32_t editorLine;
    std::string text;
    size_t firstToken;

    bool operator==(const WalkedLine& other) const {
        return line == other.line && editorLine == other.editorLine && text == other.text &&
               firstToken == other.firstToken;
    }
};

// Lets GoogleTest print the fields when two lists of lines differ.
std::ostream& operator<<(std::ostream& out, const WalkedLine& line) {
    return out << "{" << line.line << ", " << line.editorLine << ", \"" << line.text << "\", "
               << line.firstToken << "}";
}

// Next refills the same span on each round, so the fields are copied out before the walk goes on.
// Blank text gives an empty list.
std::vector<WalkedLine> Walk(std::string_view text) {
    std::vector<WalkedLine> lines;
    LineSpan span;
    for (LineWalker walker(text); walker.Next(span);)
        lines.push_back({span.line, span.editorLine, std::string(span.text), span.firstToken});
    return lines;
}

TEST(ShaderTokenizer, LineWalkerFindsTheLinesSplitLinesTokenizes) {
    struct Case {
        const char* title;
        std::string text;
        std::vector<WalkedLine> lines;
    };
    const Case cases[] = {
        {"CR LF", "a\r\nb\r\nc", {{1, 1, "a", 0}, {2, 2, "b", 0}, {3, 3, "c", 0}}},
        {"bare LF", "a\nb\n\nc", {{1, 1, "a", 0}, {1, 2, "b", 0}, {1, 4, "c", 0}}},
        {"bare CR", "a\rb\rc", {{1, 1, "a", 0}, {2, 2, "b", 0}, {3, 3, "c", 0}}},
        {"CR CR LF", "a\r\r\nb", {{1, 1, "a", 0}, {3, 3, "b", 0}}},
        {"LF CR", "a\n\rb", {{1, 1, "a", 0}, {2, 3, "b", 0}}},
        {"blank lines keep counting",
         "a\r\n  \t\r\n\t b \r\n",
         {{1, 1, "a", 0}, {3, 3, "\t b ", 2}}},
        {"leading breaks", "\r\n\n\ra", {{3, 4, "a", 0}}},
        {"trailing carriage return", "a\r", {{1, 1, "a", 0}}},
        {"no break at all", "  x y", {{1, 1, "  x y", 2}}},
        {"blank text", " \t\r\n\n", {}},
        {"empty text", "", {}},
        {"NUL bytes are text",
         std::string("a\0b\n\0", 5),
         {{1, 1, std::string("a\0b", 3), 0}, {1, 2, std::string("\0", 1), 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ExactText text(c.text);
        EXPECT_EQ(Walk(text.View()), c.lines);
        // The same lines as SplitLines, numbered alike.
        std::vector<ShaderLine> split = SplitLines(text.View());
        // Guards the indexing below. Only number and text are compared with SplitLines; editorLine
        // and firstToken are covered by the table.
        ASSERT_EQ(split.size(), c.lines.size());
        for (size_t i = 0; i < split.size(); ++i) {
            EXPECT_EQ(split[i].line, c.lines[i].line);
            EXPECT_EQ(split[i].text, c.lines[i].text);
        }
    }
}

// No expected messages are written down: TokenizeLine's own reports set the standard for SkimLine.
// Both calls get the same line number, since it appears in the message.
TEST(ShaderTokenizer, SkimLineReportsWhatTokenizingReports) {
    // Quote marks inside comments, words and other strings, escapes and slashes.
    const std::string lines[] = {
        "\"open",
        "a\"open",
        "\"closed\" \"open",
        "x // \"in a comment",
        "x///\"in a comment",
        "//!\"open",
        "//! //!\"open",
        "a/\"open",
        "/\"open",
        "//\"",
        "\"a//b\" c \"open",
        "\"esc\\\"aped",
        "\"esc\\\\\" \"open",
        ":name \"s",
        "\"",
        "a/",
        "//!",
        "\"/\" // \"",
        "\"a\" \"b\" \"c\" \"d",
        "w\\\"open",
        "//!//!//\"",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        ExactText text(line);
        std::vector<ShaderToken> tokens;
        std::vector<LoggedMessage> expected;
        {
            // The braces end this capture before SkimLine runs, which keeps the two sets of
            // messages apart.
            LogCapture tokenized;
            TokenizeLine(text.View(), 5, tokens);
            expected = LoggedMessages(tokenized);
        }
        {
            LogCapture skimmed;
            SkimLine(text.View(), 5);
            EXPECT_EQ(LoggedMessages(skimmed), expected);
        }
        // A line already skimmed is tokenized without a second report.
        LogCapture quiet;
        std::vector<ShaderToken> again;
        // The final false turns off reporting but must not change the tokens found, hence the
        // comparison of counts with the first run.
        TokenizeLine(text.View(), 5, again, false);
        EXPECT_TRUE(quiet.Messages().empty());
        EXPECT_EQ(again.size(), tokens.size());
    }
}

}  // namespace
