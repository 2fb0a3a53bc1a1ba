#pragma once
// Where every line of a generated shader stage came from: a line of a stub's
// body, a stub's metadata line (for the declarations it causes), the text the
// builder writes around a stub's function, the generated main or the other
// generated declarations. The shader builder fills it line by line as it
// writes; driver messages about the stage are translated with it
// (ShaderErrorReport). It never changes the generated text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shaders/StubMetadata.h"

class StubNode;

// How an author finds a stub: the file of a library stub, or the document and
// the stub's name for a stub written inside a document.
struct StubPlace {
    std::string file;  // "engine/main/<key>.shader", or the document's file ("demo.vtr"), or empty
    std::string name;  // the node's name, or else the stub's ":name"
    bool library = false;

    // "engine/main/uber.shader:3:7" or "demo.vtr: stub \"glow\" line 3:7"; the
    // column is left out when 0, the line and column when the line is 0.
    std::string Describe(int32_t line, int32_t column) const;
};

enum class GeneratedLineKind {
    Declaration,  // "#version", defines, "in", "out", "uniform": from a stub's metadata when stub >= 0
    FunctionHeader,  // the "#define SHADER ..." and sampler "#define"/"#undef" lines of a stub
    StubBody,        // a line of a stub's body, copied unchanged
    Main,            // a line of the generated main; stub >= 0 for the call of that stub
};

struct GeneratedLineOrigin {
    GeneratedLineKind kind = GeneratedLineKind::Declaration;
    int32_t stub = -1;  // index into ShaderLineMap::Stubs(), -1 for none
    StubTextPosition
        position;          // body: the line (column 0); declaration: the name's line and column
    std::string declared;  // the name a declaration line declares, else empty
};

class ShaderLineMap {
public:
    // Registers the stub (once) and answers its index for origins.
    int32_t AddStub(const StubNode* stub);
    // The origin of the next generated line.
    void Add(GeneratedLineOrigin origin);
    // Makes room for lineCount origins in all.
    void Reserve(size_t lineCount) { lines.reserve(lineCount); }

    // The origin of a generated line, counted from 1; null outside the text.
    const GeneratedLineOrigin* Find(int32_t generatedLine) const;
    const StubPlace* Stub(int32_t index) const;
    size_t LineCount() const { return lines.size(); }
    const std::vector<GeneratedLineOrigin>& Lines() const { return lines; }

    // Where a stub's text is, for messages: a library stub or a stub that reads a
    // library stub's text is named by its file; any other by its document and name.
    static StubPlace PlaceOf(const StubNode* stub);

private:
    std::vector<GeneratedLineOrigin> lines;
    std::vector<const StubNode*> stubNodes;
    std::vector<StubPlace> stubPlaces;  // parallel to stubNodes
};
