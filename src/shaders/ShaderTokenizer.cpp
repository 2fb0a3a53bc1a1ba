#include "shaders/ShaderTokenizer.h"

#include <cstring>
#include <iterator>

#include "system/Logger.h"

namespace Shaders {

namespace {

// The text of each kind a word can be matched against; null where a kind is
// found by its shape instead.
static const char* const TokenTexts[] = {
    nullptr,   nullptr, "//!",       ";",           ":",
    "=",       nullptr, "float",     "vec2",        "vec3",
    "vec4",    "mat4",  "sampler2D", "sampler2DMS", "sampler2DShadow",
    "void",    "name",  "returns",   "section",     "min",
    "max",     "def",   "scale",     "linear",      "logarithmic",
    "uniform", "input", "output",    "param",       "global",
    "using",   "auto",  "option",    "ui",          "macro",
    "choice",
};
static_assert(std::size(TokenTexts) == TokenKindCount, "one text per TokenKind");

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

bool IsDelimiter(char c) {
    return c == '/' || c == ';' || c == '=' || c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
           c == '"';
}

// The kinds that have a text, grouped by the text's first byte, so a word is
// compared only with the few texts that could match it.
class KindIndex {
public:
    KindIndex() {
        for (int32_t kind = 0; kind < TokenKindCount; ++kind) {
            if (!TokenTexts[kind]) continue;
            texts[kind] = TokenTexts[kind];
            auto first = static_cast<unsigned char>(texts[kind][0]);
            if (counts[first] < MaxPerByte)
                candidates[first][counts[first]++] = static_cast<uint8_t>(kind);
        }
    }

    int32_t Find(std::string_view word) const {
        auto first = static_cast<unsigned char>(word[0]);
        for (uint8_t i = 0; i < counts[first]; ++i) {
            uint8_t kind = candidates[first][i];
            if (texts[kind] == word) return kind;
        }
        return WordToken;
    }

private:
    static constexpr uint8_t MaxPerByte = 8;
    std::string_view texts[TokenKindCount];
    uint8_t counts[256] = {};
    uint8_t candidates[256][MaxPerByte] = {};
};

// word is never empty.
int32_t LookUpKind(std::string_view word) {
    static const KindIndex index;
    return index.Find(word);
}

bool StartsWith(const char* position, const char* end, const char* prefix) {
    size_t length = std::strlen(prefix);
    return static_cast<size_t>(end - position) >= length &&
           std::memcmp(position, prefix, length) == 0;
}

}  // namespace

std::string_view ShaderToken::Value() const {
    if (kind != QuoteToken || length == 0) return std::string_view(start, length);
    // Skip the opening quote, and the closing one when there is one.
    size_t inner = length - 1 - (closed && length >= 2 ? 1 : 0);
    return std::string_view(start + 1, inner);
}

namespace {

// The quoted string at position, without reporting it when it is left open.
ShaderToken ScanQuote(const char* position, const char* end) {
    const char* scan = position + 1;
    while (scan < end && *scan != '"' && !IsLineBreak(*scan)) {
        // An escaped character cannot close the string, but a line break still ends it.
        if (*scan == '\\' && scan + 1 < end && !IsLineBreak(scan[1])) scan += 2;
        else ++scan;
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
    return token;
}

// The token at position; an open quoted string is reported when report is set.
ShaderToken ScanToken(const char* position, const char* end, int32_t lineNumber, bool report) {
    if (*position == '"')
        return report ? GetNextQuote(position, end, lineNumber) : ScanQuote(position, end);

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

}  // namespace

ShaderToken GetNextQuote(const char* position, const char* end, int32_t lineNumber) {
    ShaderToken token = ScanQuote(position, end);
    if (!token.closed) LOG_ERROR("Unfinished quotemark in line %d.", lineNumber);
    return token;
}

ShaderToken GetNextToken(const char* position, const char* end, int32_t lineNumber) {
    return ScanToken(position, end, lineNumber, true);
}

namespace {

// The first c in [from, end), or end: the C library's search, which is quicker
// than a loop of our own and, in a fuzzing build, not traced byte by byte.
const char* Find(const char* from, const char* end, char c) {
    if (from >= end) return end;
    const void* found = std::memchr(from, c, static_cast<size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
}

}  // namespace

LineWalker::LineWalker(std::string_view text)
    : scan(text.data()), end(text.data() + text.size()), nextFeed(scan), nextReturn(scan) {
    nextFeed = Find(scan, end, '\n');
    nextReturn = Find(scan, end, '\r');
}

const char* LineWalker::NextBreak() {
    // Each kept position is searched again only once passed, so a text is
    // searched once in all, however its lines end.
    if (nextFeed < scan) nextFeed = Find(scan, end, '\n');
    if (nextReturn < scan) nextReturn = Find(scan, end, '\r');
    return nextFeed < nextReturn ? nextFeed : nextReturn;
}

bool LineWalker::Next(LineSpan& line) {
    while (scan < end) {
        const char* lineStart = scan;
        const char* first = scan;
        while (first < end && (*first == ' ' || *first == '\t')) ++first;
        const char* lineEnd = first;  // a blank line ends where its blanks do
        if (first < end && !IsLineBreak(*first)) {
            scan = first;
            lineEnd = NextBreak();
        }
        const int32_t number = lineNumber;
        const int32_t editorNumber = editorLine;
        // A bare line feed does not count: CR LF text is numbered right. An
        // editor counts the pair once.
        for (scan = lineEnd; scan < end && IsLineBreak(*scan); ++scan) {
            lineNumber += *scan == '\r';
            editorLine += *scan == '\n' || scan + 1 == end || scan[1] != '\n';
        }
        if (first < lineEnd) {
            line.line = number;
            line.editorLine = editorNumber;
            line.text = std::string_view(lineStart, static_cast<size_t>(lineEnd - lineStart));
            line.firstToken = static_cast<size_t>(first - lineStart);
            return true;
        }
    }
    return false;
}

void TokenizeLine(std::string_view lineText, int32_t lineNumber, std::vector<ShaderToken>& tokens,
                  bool report) {
    const char* scan = lineText.data();
    const char* end = scan + lineText.size();
    while (true) {
        while (scan < end && (*scan == ' ' || *scan == '\t')) ++scan;
        if (scan >= end) return;
        ShaderToken token = ScanToken(scan, end, lineNumber, report);
        tokens.push_back(token);
        scan += token.length;
    }
}

void SkimLine(std::string_view lineText, int32_t lineNumber) {
    // Only a quote mark that starts a token opens a string, and a line comment
    // ends the line: words, delimiters and "//!" never hold either. So only
    // quote marks and slashes need a look.
    const char* scan = lineText.data();
    const char* end = scan + lineText.size();
    const char* quote = Find(scan, end, '"');
    const char* slash = Find(scan, end, '/');
    while (true) {
        if (quote < scan) quote = Find(scan, end, '"');
        if (slash < scan) slash = Find(scan, end, '/');
        if (quote < slash) {
            scan = quote + GetNextQuote(quote, end, lineNumber).length;
        } else if (slash < end) {
            if (!StartsWith(slash, end, "//")) {
                scan = slash + 1;
            } else if (StartsWith(slash, end, "//!")) {
                scan = slash + 3;
            } else {
                return;
            }
        } else {
            return;
        }
    }
}

std::vector<ShaderLine> SplitLines(std::string_view text) {
    std::vector<ShaderLine> lines;
    LineWalker walker(text);
    LineSpan span;
    while (walker.Next(span)) {
        ShaderLine line;
        line.line = span.line;
        line.text = span.text;
        TokenizeLine(span.text.substr(span.firstToken), span.line, line.tokens);
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace Shaders
