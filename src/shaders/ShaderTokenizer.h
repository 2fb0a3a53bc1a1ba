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
    WordToken = 0,         // any word that is not in the table
    LineCommentToken,      // "//" up to the end of the line
    DocCommentToken,       // "//!"
    SemicolonToken,        // ";"
    ColonToken,            // ":" opens a metadata line
    EqualsToken,           // "="
    QuoteToken,            // text in double quotes
    FloatToken,            // types
    Vec2Token,
    Vec3Token,
    Vec4Token,
    Mat4Token,
    Sampler2DToken,
    Sampler2DMSToken,
    Sampler2DShadowToken,
    VoidToken,
    NameToken,             // directives and reserved words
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
    int32_t kind = WordToken;  // a TokenKind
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

// The token starting at position, which must be before end.
ShaderToken GetNextToken(const char* position, const char* end, int32_t lineNumber);

// The quoted string whose opening quote mark is at position (before end).
ShaderToken GetNextQuote(const char* position, const char* end, int32_t lineNumber);

}  // namespace Shaders
