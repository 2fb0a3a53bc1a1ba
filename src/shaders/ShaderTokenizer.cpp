#include "shaders/ShaderTokenizer.h"

#include <cstring>
#include <iterator>

#include "system/Logger.h"

namespace Shaders {

namespace {

// The text of each kind a word can be matched against; null where a kind is
// found by its shape instead.
static const char* const TokenTexts[] = {
    nullptr, nullptr, "//!", ";", ":", "=", nullptr,
    "float", "vec2", "vec3", "vec4", "mat4", "sampler2D", "sampler2DMS", "sampler2DShadow", "void",
    "name", "returns", "section", "min", "max", "def", "scale", "linear", "logarithmic", "uniform",
    "input", "output", "param", "global", "using", "auto", "option", "ui", "macro", "choice",
};
static_assert(std::size(TokenTexts) == TokenKindCount, "one text per TokenKind");

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

bool IsDelimiter(char c) {
    return c == '/' || c == ';' || c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
           c == '"';
}

int32_t LookUpKind(std::string_view word) {
    for (int32_t kind = 0; kind < TokenKindCount; ++kind) {
        if (TokenTexts[kind] && word == TokenTexts[kind]) return kind;
    }
    return WordToken;
}

bool StartsWith(const char* position, const char* end, const char* prefix) {
    size_t length = std::strlen(prefix);
    return static_cast<size_t>(end - position) >= length && std::memcmp(position, prefix, length) == 0;
}

}  // namespace

std::string_view ShaderToken::Value() const {
    if (kind != QuoteToken || length == 0) return std::string_view(start, length);
    // Skip the opening quote, and the closing one when there is one.
    size_t inner = length - 1 - (closed && length >= 2 ? 1 : 0);
    return std::string_view(start + 1, inner);
}

ShaderToken GetNextQuote(const char* position, const char* end, int32_t lineNumber) {
    const char* scan = position + 1;
    while (scan < end && *scan != '"' && !IsLineBreak(*scan)) {
        // An escaped character cannot close the string, but a line break still ends it.
        if (*scan == '\\' && scan + 1 < end && !IsLineBreak(scan[1]))
            scan += 2;
        else
            ++scan;
    }
    ShaderToken token;
    token.kind = QuoteToken;
    token.start = position;
    if (scan < end && *scan == '"') {
        token.length = static_cast<size_t>(scan + 1 - position);
        return token;
    }
    token.length = static_cast<size_t>(scan - position);
    token.closed = false;
    LOG_ERROR("Unfinished quotemark in line %d.", lineNumber);
    return token;
}

ShaderToken GetNextToken(const char* position, const char* end, int32_t lineNumber) {
    if (*position == '"') return GetNextQuote(position, end, lineNumber);

    ShaderToken token;
    token.start = position;
    if (*position == ':') {
        token.kind = ColonToken;
        token.length = 1;
        return token;
    }
    if (StartsWith(position, end, "//!")) {
        token.kind = DocCommentToken;
        token.length = 3;
        return token;
    }
    const char* scan = position;
    while (scan < end && !IsDelimiter(*scan)) ++scan;
    if (scan > position) {
        token.length = static_cast<size_t>(scan - position);
        token.kind = LookUpKind(std::string_view(position, token.length));
        return token;
    }
    if (StartsWith(position, end, "//")) {
        while (scan < end && !IsLineBreak(*scan)) ++scan;
        token.kind = LineCommentToken;
        token.length = static_cast<size_t>(scan - position);
        return token;
    }
    token.length = 1;
    token.kind = LookUpKind(std::string_view(position, 1));
    return token;
}

std::vector<ShaderLine> SplitLines(std::string_view text) {
    std::vector<ShaderLine> lines;
    const char* scan = text.data();
    const char* end = scan + text.size();
    const char* lineStart = scan;
    int32_t lineNumber = 1;
    bool open = false;
    ShaderLine current;

    while (true) {
        while (scan < end && (*scan == ' ' || *scan == '\t')) ++scan;
        if (scan >= end) break;
        if (IsLineBreak(*scan)) {
            const char* breakStart = scan;
            int32_t carriageReturns = 0;
            for (; scan < end && IsLineBreak(*scan); ++scan) carriageReturns += *scan == '\r';
            if (open) {
                current.text = std::string_view(lineStart, static_cast<size_t>(breakStart - lineStart));
                lines.push_back(std::move(current));
                open = false;
            }
            // A bare line feed does not count: CR LF text is numbered right.
            lineNumber += carriageReturns;
            lineStart = scan;
            continue;
        }
        if (!open) {
            current = ShaderLine();
            current.line = lineNumber;
            open = true;
        }
        ShaderToken token = GetNextToken(scan, end, lineNumber);
        current.tokens.push_back(token);
        scan += token.length;
    }
    if (open) {
        current.text = std::string_view(lineStart, static_cast<size_t>(end - lineStart));
        lines.push_back(std::move(current));
    }
    return lines;
}

}  // namespace Shaders
