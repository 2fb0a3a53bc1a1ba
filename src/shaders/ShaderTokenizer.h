#pragma once
// Splits a shader stub's text into lines of tokens. It knows the words of the
// metadata language but gives them no meaning (StubAnalyzer does). Every scan
// is bounded by the end of the text, so any bytes, NUL included, are safe.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace Shaders {

enum TokenKind : int32_t {
    WordToken = 0,     // any word that is not in the table
    LineCommentToken,  // "//" up to the end of the line
    DocCommentToken,   // "//!"
    SemicolonToken,    // ";"
    ColonToken,        // ":" opens a metadata line
    EqualsToken,       // "="
    QuoteToken,        // text in double quotes
    FloatToken,        // types
    Vec2Token,
    Vec3Token,
    Vec4Token,
    Mat4Token,
    Sampler2DToken,
    Sampler2DMSToken,
    Sampler2DShadowToken,
    VoidToken,
    NameToken,  // directives and reserved words
    ReturnsToken,
    SectionToken,
    MinToken,
    MaxToken,
    DefToken,
    ScaleToken,
    LinearToken,
    LogarithmicToken,
    UniformToken,
    InputToken,
    OutputToken,
    ParamToken,
    GlobalToken,
    UsingToken,
    AutoToken,
    OptionToken,
    UiToken,
    MacroToken,
    ChoiceToken,
    TokenKindCount
};

struct ShaderToken {
    int32_t kind = WordToken;     // a TokenKind
    const char* start = nullptr;  // first character, inside the scanned text
    size_t length = 0;            // in bytes; a quoted string's includes its quote marks
    bool closed = true;           // false for a quoted string that ran into the line's end

    // The token's text; for a quoted string the text between the quote marks,
    // backslashes kept as written.
    std::string_view Value() const;
};

struct ShaderLine {
    int32_t line = 0;                 // counted by carriage returns, from 1
    std::vector<ShaderToken> tokens;  // never empty
    std::string_view text;            // the whole line without its line break
};

// The lines that hold a token; blank lines give no record. The result points
// into text, which must outlive it.
std::vector<ShaderLine> SplitLines(std::string_view text);

// A line that holds a token, found without tokenizing it: SplitLines gives
// the same lines. No token crosses a line break, so a line is the text between
// two runs of line breaks, and its first token starts at its first byte that
// is not a blank.
struct LineSpan {
    int32_t line = 0;  // counted by carriage returns, from 1
    int32_t editorLine =
        0;  // counted as an editor counts (a line feed, a carriage return or the pair), from 1
    std::string_view text;  // the whole line without its line break
    size_t firstToken = 0;  // offset of the first token in text
};

// Walks text's lines that hold a token, in order, tokenizing none of them.
class LineWalker {
public:
    explicit LineWalker(std::string_view text);

    // Moves to the next line that holds a token; false after the last one.
    bool Next(LineSpan& line);

private:
    // The first line break at or after scan, or end.
    const char* NextBreak();

    const char* scan;
    const char* end;
    const char* nextFeed;    // the first line feed not before scan, or end
    const char* nextReturn;  // the first carriage return not before scan, or end
    int32_t lineNumber = 1;
    int32_t editorLine = 1;
};

// Appends the tokens of one line (text without line breaks) to tokens. Without
// report, a quoted string left open is not reported (SkimLine has been).
void TokenizeLine(std::string_view lineText, int32_t lineNumber, std::vector<ShaderToken>& tokens,
                  bool report = true);

// Reports what tokenizing the line would report (each quoted string left open)
// without making its tokens: for lines that are kept as text.
void SkimLine(std::string_view lineText, int32_t lineNumber);

// The token starting at position, which must be before end.
ShaderToken GetNextToken(const char* position, const char* end, int32_t lineNumber);

// The quoted string whose opening quote mark is at position (before end).
ShaderToken GetNextQuote(const char* position, const char* end, int32_t lineNumber);

}  // namespace Shaders
