/*
 * Turns a stub's text into a StubMetadata in two walks over the same lines. The first reports open
 * quotes and measures the body; the second tokenizes lines that start with a colon and copies the
 * others into the body. AnalyzeMetadataLine picks a handler by the token after the colon, and the
 * handlers fill one shared metadata object. They rely on FromText having set both line counters
 * before each call.
 */
#include "shaders/StubAnalyzer.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "shaders/GlobalUniformTable.h"
#include "system/Logger.h"

using namespace Shaders;

namespace {

// Type codes of the type keywords, from FloatToken to VoidToken.
static const int32_t KeywordTypes[] = {
    FloatType,   Vec2Type,    Vec3Type,    Vec4Type, Mat4Type,
    TextureType, TextureType, TextureType, VoidType,
};
// The table is indexed by kind minus FloatToken, so its order must follow the enum; this checks
// only the count. Vec3Token gives 2, hence Vec3Type.
static_assert(std::size(KeywordTypes) == VoidToken - FloatToken + 1, "one type per type keyword");

// A token only points into the scanned text, so this copy lets the metadata outlive that text.
std::string ValueOf(const ShaderToken& token) { return std::string(token.Value()); }

}  // namespace

std::unique_ptr<StubMetadata> StubAnalyzer::FromText(std::string_view text) {
    // The tokenizer's reports come first, for the whole text in order; then
    // the lines are analysed. Only metadata lines are tokenized: body lines
    // are copied as they stand.
    size_t bodyLineCount = 0;
    size_t bodySize = 0;
    LineSpan span;
    for (LineWalker walker(text); walker.Next(span);) {
        const std::string_view tokenText = span.text.substr(span.firstToken);
        SkimLine(tokenText, span.line);
        // front() needs a non-empty view, which holds because the walker yields only lines with a
        // token.
        if (tokenText.front() == ':') continue;
        ++bodyLineCount;
        // The extra byte is for the line feed the second walk appends.
        bodySize += span.text.size() + 1;
    }

    StubAnalyzer analyzer;
    analyzer.metadata.body.reserve(bodySize);
    analyzer.metadata.bodyLines.reserve(bodyLineCount);
    ShaderLine metadataLine;  // one at a time: its tokens keep their room
    metadataLine.tokens.reserve(16);
    for (LineWalker walker(text); walker.Next(span);) {
        analyzer.lineNumber = span.line;
        analyzer.editorLine = span.editorLine;
        const std::string_view tokenText = span.text.substr(span.firstToken);
        if (tokenText.front() == ':') {
            metadataLine.line = span.line;
            metadataLine.text = span.text;
            metadataLine.tokens.clear();
            TokenizeLine(tokenText, span.line, metadataLine.tokens, false);
            analyzer.AnalyzeMetadataLine(metadataLine);
        } else {
            analyzer.metadata.body.append(span.text);
            analyzer.metadata.body += '\n';
            // Blank lines never reach the body, so its line numbers drift from the stub's. If a
            // ':name' line and a blank line come before two body lines, bodyLines holds 3 and 4.
            analyzer.metadata.bodyLines.push_back(analyzer.editorLine);
        }
    }
    if (!analyzer.named) {
        LOG_ERROR("Shader stub has no name.");
        // The log keeps at most a buffer's worth, and stops at a NUL byte as %s does.
        const int shown = static_cast<int>(std::min(text.size(), Logger::BufferSize));
        LOG_WARNING("source:\n%.*s", shown, text.data());
        return nullptr;
    }
    return std::make_unique<StubMetadata>(std::move(analyzer.metadata));
}

void StubAnalyzer::AnalyzeMetadataLine(const ShaderLine& line) {
    // The colon is token 0, which puts the directive at 1, a type at 2 and a name at 3. A lone ':'
    // has one token and stops here.
    if (line.tokens.size() < 2) {
        LOG_ERROR("line %d: Line empty.", lineNumber);
        return;
    }
    const ShaderToken& directive = line.tokens[1];
    switch (directive.kind) {
        case NameToken: AnalyzeName(line); break;
        case ReturnsToken: AnalyzeReturns(line); break;
        case ParamToken: AnalyzeParam(line); break;
        case InputToken: AnalyzeVariable(line, metadata.stageInputs); break;
        case OutputToken: AnalyzeVariable(line, metadata.stageOutputs); break;
        case GlobalToken: AnalyzeGlobal(line); break;
        default:
            LOG_ERROR("line %d: unknown metadata type '%s'.", lineNumber,
                      ValueOf(directive).c_str());
            break;
    }
}

void StubAnalyzer::AnalyzeName(const ShaderLine& line) {
    // The count is exact, so even a trailing comment, being a fourth token, gets the line refused.
    if (line.tokens.size() != 3 || line.tokens[2].kind != QuoteToken) {
        LOG_ERROR("line %d: Wrong syntax, use ':name \"<name>\"'", lineNumber);
        return;
    }
    metadata.name = ValueOf(line.tokens[2]);
    // Stays set once a name is accepted: a later faulty ':name' line leaves the earlier name
    // standing, and a later valid one replaces it.
    named = true;
}

void StubAnalyzer::AnalyzeReturns(const ShaderLine& line) {
    if (line.tokens.size() != 3) {
        LOG_ERROR("line %d: Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'", lineNumber);
        return;
    }
    metadata.returnType = TokenToType(line.tokens[2]);
}

void StubAnalyzer::AnalyzeParam(const ShaderLine& line) {
    // Only a lower bound: tokens after the name, such as a semicolon, are ignored.
    if (line.tokens.size() < 4) {
        LOG_ERROR("line %d: Wrong syntax, use ':param <type> <name>'", lineNumber);
        return;
    }
    StubParam param;
    param.type = TokenToType(line.tokens[2]);
    param.name = InternSlotName(ValueOf(line.tokens[3]));
    metadata.params.push_back(std::move(param));
}

// Serves both ':input' and ':output'; the caller chooses the list, which keeps the order of the
// lines.
void StubAnalyzer::AnalyzeVariable(const ShaderLine& line, std::vector<StubVariable>& variables) {
    if (line.tokens.size() < 4) {
        LOG_ERROR("line %d: Wrong syntax", lineNumber);
        return;
    }
    StubVariable variable;
    variable.type = TokenToType(line.tokens[2]);
    variable.name = ValueOf(line.tokens[3]);
    variable.position = PositionOf(line, line.tokens[3]);
    variables.push_back(std::move(variable));
}

void StubAnalyzer::AnalyzeGlobal(const ShaderLine& line) {
    if (line.tokens.size() < 4) {
        LOG_ERROR("line %d: Wrong syntax", lineNumber);
        return;
    }
    const ShaderToken& typeToken = line.tokens[2];
    std::string name = ValueOf(line.tokens[3]);
    // The name is looked up before the type is read, so an unknown global gives one message and
    // none about its type.
    int32_t index = GlobalUniformTable::Find(name);
    if (index < 0) {
        LOG_ERROR("line %d: Unrecognized global uniform '%s'.", lineNumber, name.c_str());
        return;
    }
    int32_t type = TokenToType(typeToken);
    if (type != GlobalUniformTable::Row(index)->requiredType) {
        LOG_ERROR("line %d: wrong type for global uniform '%s'.", lineNumber, name.c_str());
        return;
    }
    StubGlobal global;
    global.type = type;
    global.name = std::move(name);
    global.index = index;
    // The three sampler keywords share TextureType, so the type check above cannot tell them
    // apart; the difference survives only in these two flags.
    global.multisample = typeToken.kind == Sampler2DMSToken;
    global.shadow = typeToken.kind == Sampler2DShadowToken;
    global.position = PositionOf(line, line.tokens[3]);
    metadata.globals.push_back(std::move(global));
}

StubTextPosition StubAnalyzer::PositionOf(const ShaderLine& line, const ShaderToken& token) const {
    // Both pointers must lie in the same text, so token has to come from this line. The column
    // counts bytes from 1, leading blanks included: in '  :input vec2 uv' the name is at offset
    // 14, column 15.
    return StubTextPosition{editorLine, static_cast<int32_t>(token.start - line.text.data()) + 1};
}

int32_t StubAnalyzer::TokenToType(const ShaderToken& token) {
    // The range test works because the type keywords are consecutive in TokenKind.
    if (token.kind >= FloatToken && token.kind <= VoidToken)
        return KeywordTypes[token.kind - FloatToken];
    LOG_ERROR("line %d: Wrong type '%s'", lineNumber, ValueOf(token).c_str());
    return VoidType;
}
