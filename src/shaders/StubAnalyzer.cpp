#include "shaders/StubAnalyzer.h"

#include <iterator>
#include <string>

#include "shaders/GlobalUniformTable.h"
#include "system/Logger.h"

using namespace Shaders;

namespace {

// Type codes of the type keywords, from FloatToken to VoidToken.
static const int32_t KeywordTypes[] = {
    FloatType, Vec2Type, Vec3Type, Vec4Type, Mat4Type, TextureType, TextureType, TextureType, VoidType,
};
static_assert(std::size(KeywordTypes) == VoidToken - FloatToken + 1, "one type per type keyword");

std::string ValueOf(const ShaderToken& token) { return std::string(token.Value()); }

// Counts lines as an editor shows them: a line feed, a carriage return or the
// pair ends a line. (The tokenizer's own numbers count carriage returns only.)
class EditorLines {
public:
    explicit EditorLines(std::string_view text) : text(text) {}

    // The line of the byte at offset, which must not be before the last one asked for.
    int32_t LineAt(size_t offset) {
        for (; scanned < offset && scanned < text.size(); ++scanned) {
            char c = text[scanned];
            bool pairedReturn = c == '\r' && scanned + 1 < text.size() && text[scanned + 1] == '\n';
            if ((c == '\n' || c == '\r') && !pairedReturn) ++line;
        }
        return line;
    }

private:
    std::string_view text;
    size_t scanned = 0;
    int32_t line = 1;
};


}  // namespace

std::unique_ptr<StubMetadata> StubAnalyzer::FromText(std::string_view text) {
    StubAnalyzer analyzer;
    EditorLines editorLines(text);
    for (const ShaderLine& line : SplitLines(text)) {
        analyzer.lineNumber = line.line;
        analyzer.editorLine = editorLines.LineAt(static_cast<size_t>(line.text.data() - text.data()));
        if (line.tokens.front().kind == ColonToken) {
            analyzer.AnalyzeMetadataLine(line);
        } else {
            analyzer.metadata.body.append(line.text);
            analyzer.metadata.body += '\n';
            analyzer.metadata.bodyLines.push_back(analyzer.editorLine);
        }
    }
    if (!analyzer.named) {
        LOG_ERROR("Shader stub has no name.");
        LOG_WARNING("source:\n%s", std::string(text).c_str());
        return nullptr;
    }
    return std::make_unique<StubMetadata>(std::move(analyzer.metadata));
}

void StubAnalyzer::AnalyzeMetadataLine(const ShaderLine& line) {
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
            LOG_ERROR("line %d: unknown metadata type '%s'.", lineNumber, ValueOf(directive).c_str());
            break;
    }
}

void StubAnalyzer::AnalyzeName(const ShaderLine& line) {
    if (line.tokens.size() != 3 || line.tokens[2].kind != QuoteToken) {
        LOG_ERROR("line %d: Wrong syntax, use ':name \"<name>\"'", lineNumber);
        return;
    }
    metadata.name = ValueOf(line.tokens[2]);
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
    if (line.tokens.size() < 4) {
        LOG_ERROR("line %d: Wrong syntax, use ':param <type> <name>'", lineNumber);
        return;
    }
    StubParam param;
    param.type = TokenToType(line.tokens[2]);
    param.name = InternSlotName(ValueOf(line.tokens[3]));
    metadata.params.push_back(std::move(param));
}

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
    global.multisample = typeToken.kind == Sampler2DMSToken;
    global.shadow = typeToken.kind == Sampler2DShadowToken;
    global.position = PositionOf(line, line.tokens[3]);
    metadata.globals.push_back(std::move(global));
}

StubTextPosition StubAnalyzer::PositionOf(const ShaderLine& line, const ShaderToken& token) const {
    return StubTextPosition{editorLine, static_cast<int32_t>(token.start - line.text.data()) + 1};
}

int32_t StubAnalyzer::TokenToType(const ShaderToken& token) {
    if (token.kind >= FloatToken && token.kind <= VoidToken) return KeywordTypes[token.kind - FloatToken];
    LOG_ERROR("line %d: Wrong type '%s'", lineNumber, ValueOf(token).c_str());
    return VoidType;
}
