#pragma once
// Turns a graph of stub nodes into the GLSL source of one shader stage. Every
// stub becomes a function; a parameter fed by another stub receives that
// stub's result, a parameter fed by a value node reads a uniform the pass
// uploads. The library stub "uber" comes first in every program. A builder
// lives for one build; it applies no GLSL rules: a graph that does not type
// check yields text that the driver refuses.
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shaders/ShaderSource.h"

class Node;
class StubNode;

class ShaderBuilder {
public:
    // The source of one stage (vertex or fragment) built from stub; null (logged)
    // without a stub. A failed build still gives a source, holding the text
    // written up to the failure.
    static std::unique_ptr<ShaderSource> FromStub(StubNode* stub, bool vertex);

    // The GLSL name of a type code; a multisample or shadow sampler wins over the code.
    static const char* GetTypeString(int32_t type, bool multisample = false, bool shadow = false);

private:
    // What a collected node is called in the generated text.
    struct NodeNames {
        std::string variable;  // "_var_%d" for a stub, "%s_uniform_%d" for a value node
        std::string function;  // "_func_%d", stubs only
        int32_t returnType = 0;
    };

    // Runs the whole build; the text stays in text, the lists in the members.
    ShaderBuilder(StubNode* stub, bool vertex);

    bool Build(StubNode* stub);
    // Collects node after everything it depends on; false for an incomplete graph.
    bool CollectDependencies(Node* node);
    void NameNodes();
    bool CollectStubMetadata(StubNode* stub);
    void AddNodeUniforms();
    void GenerateDeclarations();
    bool GenerateSourceFunctions();
    bool GenerateSourceMain();
    // The name of the node a parameter slot draws from, or null when it has none.
    const NodeNames* NamesOfSource(const StubNode* stub, size_t parameterIndex) const;
    // Writes one line made of pieces, and its origin.
    void Line(std::initializer_list<std::string_view> pieces, GeneratedLineOrigin origin = {});
    // Makes room in the text and the line map for the whole stage.
    void ReserveOutput();
    // The origin of a declaration made by a stub's metadata.
    GeneratedLineOrigin DeclaredBy(const StubNode* stub, const std::string& name,
                                   StubTextPosition position);

    const bool vertex;
    std::vector<Node*> dependencyOrder;                // every node after the nodes it depends on
    std::unordered_map<const Node*, NodeNames> names;  // also marks a node collected
    std::map<std::string, ShaderVariable> inputIndex;  // byte-wise by name
    std::vector<ShaderVariable> outputs;
    std::vector<ShaderUniform> uniforms;
    std::vector<ShaderUniform> samplers;
    std::vector<std::string> defines;
    std::string text;
    // Where each generated line comes from; the declarations' origins run
    // parallel to inputIndex (by name), outputs, uniforms and samplers.
    ShaderLineMap lineMap;
    std::map<std::string, GeneratedLineOrigin> inputOrigins;
    std::vector<GeneratedLineOrigin> outputOrigins;
    std::vector<GeneratedLineOrigin> uniformOrigins;
    std::vector<GeneratedLineOrigin> samplerOrigins;
};
