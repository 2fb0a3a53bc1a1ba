#pragma once
// Reads the metadata lines of a shader stub (":name", ":returns", ":param",
// ":input", ":output", ":global") into a StubMetadata and collects the other
// lines as the body. A faulty line is reported with its line number and
// skipped; only a stub without a name yields nothing. Applies no GLSL rules.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "shaders/ShaderTokenizer.h"
#include "shaders/StubMetadata.h"

class StubAnalyzer {
public:
    // The metadata of text, owned by the caller, or null when it has no ":name".
    static std::unique_ptr<StubMetadata> FromText(std::string_view text);

private:
    StubAnalyzer() = default;

    void AnalyzeMetadataLine(const Shaders::ShaderLine& line);
    void AnalyzeName(const Shaders::ShaderLine& line);
    void AnalyzeReturns(const Shaders::ShaderLine& line);
    void AnalyzeParam(const Shaders::ShaderLine& line);
    void AnalyzeVariable(const Shaders::ShaderLine& line, std::vector<StubVariable>& variables);
    void AnalyzeGlobal(const Shaders::ShaderLine& line);
    // The type code of a type keyword; VoidType, reported, for anything else.
    int32_t TokenToType(const Shaders::ShaderToken& token);
    // Where token, a token of line, stands in the stub's text.
    StubTextPosition PositionOf(const Shaders::ShaderLine& line,
                                const Shaders::ShaderToken& token) const;

    StubMetadata metadata;
    bool named = false;      // a ":name" line was accepted
    int32_t lineNumber = 0;  // of the line being analysed, for messages
    int32_t editorLine = 0;  // of the same line, counted as an editor counts
};
