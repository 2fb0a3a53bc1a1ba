/*
 * Turns the graph that feeds one stub into the GLSL text of one stage, with a line map telling
 * where the lines came from. Build lists the nodes so that sources precede their readers, names
 * them and gathers their declarations; then it writes the declarations, a function per stub and a
 * main that calls the functions in that same order. Text and line map must grow in step, one entry
 * per line: Line does both, and only stub bodies are added by hand. FromStub moves the results out
 * of the builder into a ShaderSource.
 */
#include "shaders/ShaderBuilder.h"

#include "render/EngineServices.h"
#include "graph/ValueNode.h"
#include "shaders/EngineStubs.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"
#include "system/Logger.h"

namespace {

struct TypeName {
    int32_t type;
    const char* glsl;
};

static const TypeName typeNames[] = {
    {FloatType, "float"}, {Vec2Type, "vec2"}, {Vec3Type, "vec3"},         {Vec4Type, "vec4"},
    {UintType, "uint"},   {Mat4Type, "mat4"}, {TextureType, "sampler2D"}, {VoidType, "void"},
};
static_assert(sizeof(typeNames) / sizeof(typeNames[0]) == 8,
              "float, vec2, vec3, vec4, uint, mat4, texture and void");

// Fragment outputs that land in the G-buffer, at the location of their row.
static const char* const gBufferTargets[] = {"GBufferTargetA", "GBufferTargetB", "GBufferTargetC",
                                             "GBufferTargetD"};
constexpr int GBufferTargetCount = 4;
static_assert(sizeof(gBufferTargets) / sizeof(gBufferTargets[0]) == GBufferTargetCount,
              "one row per G-buffer target");

// The row number is the location: "GBufferTargetC" gives 2. Any other name gives -1, which makes
// the declaration go without a layout qualifier.
int32_t OutputLocation(const std::string& name) {
    for (int32_t location = 0; location < GBufferTargetCount; ++location)
        if (name == gBufferTargets[location]) return location;
    return -1;
}

bool IsStub(const Node* node) { return node->type == StubType; }

// A texture node that holds a texture, which the stub body may test for.
bool HoldsTexture(Node* node) {
    auto* textureNode = dynamic_cast<ValueNode<TextureType>*>(node);
    if (!textureNode) return false;
    GpuTexture* const* texture = textureNode->GetValue();
    return texture && *texture;
}

}  // namespace

// Null comes back only for a null stub. After a failed build the source is still returned with the
// text as far as it got, which is empty when the failure came before the declarations.
std::unique_ptr<ShaderSource> ShaderBuilder::FromStub(StubNode* stub, bool vertex) {
    if (!stub) {
        LOG_ERROR("stub is nullptr");
        return nullptr;
    }
    ShaderBuilder builder(stub, vertex);
    auto source = std::make_unique<ShaderSource>();
    for (const auto& entry : builder.inputIndex) source->inputs.push_back(entry.second);
    source->outputs = std::move(builder.outputs);
    source->uniforms = std::move(builder.uniforms);
    source->samplers = std::move(builder.samplers);
    source->text = std::move(builder.text);
    source->lineMap = std::move(builder.lineMap);
    return source;
}

// The flags win over the type, and multisample wins over shadow, so type is only looked up when
// both are false.
const char* ShaderBuilder::GetTypeString(int32_t type, bool multisample, bool shadow) {
    if (multisample) return "sampler2DMS";
    if (shadow) return "sampler2DShadow";
    for (const TypeName& row : typeNames)
        if (row.type == type) return row.glsl;
    LOG_ERROR("Unhandled type: %d", type);
    return "UNKNOWN_TYPE";
}

// Runs the whole build; the results stay in the members, and a failure is only logged.
ShaderBuilder::ShaderBuilder(StubNode* stub, bool vertex) : vertex(vertex) {
    const StubMetadata* metadata = stub->GetMetadata();
    if (!metadata) {
        LOG_ERROR("stub has no metadata.");
        return;
    }
    LOG_INFO("Building shader source for '%s'...", metadata->name.c_str());
    if (!Build(stub)) LOG_ERROR("Shader source creation failed");
}

bool ShaderBuilder::Build(StubNode* stub) {
    StubLibrary* library = EngineServices::stubLibrary;
    StubNode* uber = library ? library->Get(EngineStubs::Uber) : nullptr;
    if (!uber) return false;  // the library has said so

    // Uber is collected first although the graph need not connect to it, so that its function
    // stands ahead of the stub's and can be used there.
    if (!CollectDependencies(uber)) return false;
    // Already named when the stub is uber itself or feeds it; collecting it again would list it
    // twice.
    if (!names.count(stub) && !CollectDependencies(stub)) return false;
    // The order of the steps matters from here on: names are numbered by the finished dependency
    // order, node uniforms are declared under those names, and the declarations need every list
    // complete.
    NameNodes();
    for (Node* node : dependencyOrder) {
        if (IsStub(node) && !CollectStubMetadata(static_cast<StubNode*>(node))) return false;
    }
    AddNodeUniforms();
    ReserveOutput();
    GenerateDeclarations();
    return GenerateSourceFunctions() && GenerateSourceMain();
}

void ShaderBuilder::ReserveOutput() {
    // The lines to come, counted as the generators below write them: the
    // declarations, then per stub its header, body, sampler defines and call,
    // then main's frame. Bodies are most of the text; other lines are short.
    size_t bodyBytes = 0;
    // The 2 stands for the version and stage lines, the 3 for main's blank line, opening and
    // closing brace.
    size_t lineCount = 2 + inputIndex.size() + outputs.size() + uniforms.size() + samplers.size() +
                       defines.size() + 3;
    for (Node* node : dependencyOrder) {
        if (!IsStub(node)) continue;
        // Dereferenced without a test here and in the generators below, because Build has already
        // stopped if CollectStubMetadata found a stub without metadata.
        const StubMetadata& metadata = *static_cast<StubNode*>(node)->GetMetadata();
        bodyBytes += metadata.body.size();
        // Four lines surround each body: the blank header line, the define and undef of SHADER,
        // and the call in main. A texture parameter adds its own define and undef, so a ten-line
        // body with one texture counts 16.
        lineCount += 4 + metadata.bodyLines.size();
        for (const StubParam& param : metadata.params)
            lineCount += param.type == TextureType ? 2 : 0;
    }
    constexpr size_t BytesPerGeneratedLine = 32;
    // A 400-byte body counted as 16 lines reserves 400 + 32 * 16 = 912 bytes for its stub. It is
    // only an estimate: the string still grows if the lines turn out longer.
    text.reserve(bodyBytes + BytesPerGeneratedLine * lineCount);
    lineMap.Reserve(lineCount);
}

bool ShaderBuilder::CollectDependencies(Node* node) {
    // A stack of our own rather than recursion: a document's stub chain may be
    // deeper than the call stack reaches. Each entry is a node and its next parameter.
    struct Frame {
        Node* node;
        size_t nextParam;
    };
    std::vector<Frame> stack;
    auto enter = [this, &stack](Node* entered) {
        // The entry in names is also the visited mark. Set on entry, it lists a node shared by
        // several parameters once, and ends the walk on a cycle, since a node still on the stack
        // isn't entered again.
        names[entered] = NodeNames();
        if (IsStub(entered)) static_cast<StubNode*>(entered)->Evaluate();
        stack.push_back({entered, 0});
    };
    enter(node);
    while (!stack.empty()) {
        Frame& frame = stack.back();
        auto* stub = IsStub(frame.node) ? static_cast<StubNode*>(frame.node) : nullptr;
        // Read the metadata afresh each time: collecting upstream stubs evaluates them.
        const StubMetadata* metadata = stub ? stub->GetMetadata() : nullptr;
        // A node is listed once all its parameters are done; value nodes have none and are listed
        // at once. If stub A reads stub B and texture T, and B reads value V, the order is V, B,
        // T, A.
        if (!metadata || frame.nextParam >= metadata->params.size()) {
            dependencyOrder.push_back(frame.node);
            stack.pop_back();
            continue;
        }
        const size_t index = frame.nextParam++;
        const StubParam& param = metadata->params[index];
        Slot* slot = stub->GetParameterSlot(index);
        Node* source = slot ? slot->Source() : nullptr;
        if (!source) {
            LOG_WARNING(
                "Incomplete shader graph. Nothing is connected to parameter '%s' of stub '%s'.",
                param.name->c_str(), metadata->name.c_str());
            return false;
        }
        // Two stubs may add the same define through parameters of equal name; GLSL accepts a
        // repeated define with identical text.
        if (param.type == TextureType && HoldsTexture(source))
            defines.push_back(*param.name + "_CONNECTED");
        // Must stay the last use of the loop body's references: the push may move the stack's
        // storage and leave frame dangling.
        if (!names.count(source)) enter(source);
    }
    return true;
}

void ShaderBuilder::NameNodes() {
    int stubCount = 0;
    int valueCount = 0;
    // The stage is part of the name because a linked program has one set of uniform names: the
    // first value of each stage may be a different node, and a shared name would merge them.
    const std::string stage = vertex ? "vertex" : "fragment";
    for (Node* node : dependencyOrder) {
        NodeNames& record = names[node];
        if (IsStub(node)) {
            ++stubCount;
            record.function = "_func_" + std::to_string(stubCount);
            record.variable = "_var_" + std::to_string(stubCount);
        } else {
            // Values and textures share this counter. With uber listed first, then V, B, T, A, the
            // stubs become _func_1, _func_2 and _func_3, while V ends in _uniform_1 and T in
            // _uniform_2.
            ++valueCount;
            record.variable = stage + "_uniform_" + std::to_string(valueCount);
        }
    }
}

bool ShaderBuilder::CollectStubMetadata(StubNode* stub) {
    const StubMetadata* metadata = stub->GetMetadata();
    if (!metadata) {
        LOG_ERROR("Can't build shader source.");
        return false;
    }
    names[stub].returnType = metadata->returnType;
    for (const StubGlobal& global : metadata->globals) {
        // No node here: the value comes from the global's row, which index names.
        ShaderUniform uniform{global.type,  global.name,        nullptr,
                              global.index, global.multisample, global.shadow};
        // Each list and its origins get their entry together, since GenerateDeclarations pairs
        // them by position.
        bool sampler = global.type == TextureType;
        (sampler ? samplers : uniforms).push_back(uniform);
        (sampler ? samplerOrigins : uniformOrigins)
            .push_back(DeclaredBy(stub, global.name, global.position));
    }
    for (const StubVariable& input : metadata->stageInputs) {
        inputIndex.emplace(input.name, ShaderVariable{input.type, input.name, -1});  // first wins
        // Also an emplace, so that the origin kept is that of the same first declaration.
        inputOrigins.emplace(input.name, DeclaredBy(stub, input.name, input.position));
    }
    for (const StubVariable& output : metadata->stageOutputs) {
        outputs.push_back({output.type, output.name, OutputLocation(output.name)});
        outputOrigins.push_back(DeclaredBy(stub, output.name, output.position));
    }
    return true;
}

void ShaderBuilder::AddNodeUniforms() {
    for (Node* node : dependencyOrder) {
        if (IsStub(node)) continue;
        ShaderUniform uniform{node->type, names[node].variable, node, NodeBoundUniformIndex, false,
                              false};
        bool sampler = node->type == TextureType;
        (sampler ? samplers : uniforms).push_back(uniform);
        // No stub is recorded, because no stub text declares this uniform; the generated name is
        // all there is to report.
        GeneratedLineOrigin origin;
        origin.declared = uniform.name;
        (sampler ? samplerOrigins : uniformOrigins).push_back(origin);
    }
}

void ShaderBuilder::GenerateDeclarations() {
    // GLSL allows only white space and comments ahead of the version line, so nothing may be
    // written before it.
    Line({"#version 430 core"});
    // Uber goes into both stages, and this define lets its body tell them apart.
    Line({vertex ? "#define VERTEX_SHADER" : "#define FRAGMENT_SHADER"});
    for (const auto& entry : inputIndex) {
        Line({"in ", GetTypeString(entry.second.type), " ", entry.first, ";"},
             inputOrigins[entry.first]);
    }
    for (size_t i = 0; i < outputs.size(); ++i) {
        const ShaderVariable& output = outputs[i];
        std::string location;
        if (output.location >= 0) location = std::to_string(output.location);
        // Location 2 gives "layout (location = 2) out vec4 GBufferTargetC;". Without a location
        // the first three pieces are empty and the line begins with "out".
        Line({location.empty() ? "" : "layout (location = ", location, location.empty() ? "" : ") ",
              "out ", GetTypeString(output.type), " ", output.name, ";"},
             outputOrigins[i]);
    }
    for (size_t i = 0; i < uniforms.size(); ++i) {
        const ShaderUniform& uniform = uniforms[i];
        Line({"uniform ", GetTypeString(uniform.type), " ", uniform.name, ";"}, uniformOrigins[i]);
    }
    for (size_t i = 0; i < samplers.size(); ++i) {
        const ShaderUniform& sampler = samplers[i];
        Line({"uniform ", GetTypeString(sampler.type, sampler.multisample, sampler.shadow), " ",
              sampler.name, ";"},
             samplerOrigins[i]);
    }
    // Written ahead of all functions, so that any stub body can test them.
    for (const std::string& define : defines) Line({"#define ", define});
}

// Follows the slot's present connection, so the graph must not be rewired between
// CollectDependencies and the generators. Null when nothing is connected or the source was never
// collected.
const ShaderBuilder::NodeNames* ShaderBuilder::NamesOfSource(const StubNode* stub,
                                                             size_t parameterIndex) const {
    Slot* slot = stub->GetParameterSlot(parameterIndex);
    Node* source = slot ? slot->Source() : nullptr;
    if (!source) return nullptr;
    auto found = names.find(source);
    return found == names.end() ? nullptr : &found->second;
}

bool ShaderBuilder::GenerateSourceFunctions() {
    for (Node* node : dependencyOrder) {
        if (!IsStub(node)) continue;
        auto* stub = static_cast<StubNode*>(node);
        const StubMetadata& metadata = *stub->GetMetadata();
        const NodeNames& record = names[node];
        GeneratedLineOrigin header;
        header.kind = GeneratedLineKind::FunctionHeader;
        header.stub = lineMap.AddStub(stub);
        Line({}, header);
        std::string parameters;
        for (size_t i = 0; i < metadata.params.size(); ++i) {
            const StubParam& param = metadata.params[i];
            // A texture doesn't become a function parameter: its name is defined as the sampler
            // uniform's name for the length of this body. With a vec3 "normal" and a texture
            // "albedo", a stub may get "#define albedo fragment_uniform_2" and "#define SHADER
            // vec4 _func_3(vec3 normal)".
            if (param.type != TextureType) {
                if (!parameters.empty()) parameters += ", ";
                parameters += std::string(GetTypeString(param.type)) + " " + *param.name;
                continue;
            }
            const NodeNames* sampler = NamesOfSource(stub, i);
            if (!sampler) {
                LOG_ERROR("Sampler not connected: parameter '%s' of stub '%s'", param.name->c_str(),
                          metadata.name.c_str());
                return false;
            }
            Line({"#define ", *param.name, " ", sampler->variable}, header);
        }
        Line({"#define SHADER ", GetTypeString(record.returnType), " ", record.function, "(",
              parameters, ")"},
             header);
        text += metadata.body;  // every body line already ends with a line feed
        // The body went into the text without Line, so its map entries are added here. bodyLines
        // must have one number per line of the body, or everything after it would be mapped to the
        // wrong origin.
        for (int32_t bodyLine : metadata.bodyLines) {
            GeneratedLineOrigin origin;
            origin.kind = GeneratedLineKind::StubBody;
            origin.stub = header.stub;
            origin.position.line = bodyLine;
            lineMap.Add(origin);
        }
        // SHADER and the texture names are undefined again, because the next stub defines SHADER
        // differently and may reuse a parameter name for another sampler.
        Line({"#undef SHADER"}, header);
        for (const StubParam& param : metadata.params)
            if (param.type == TextureType) Line({"#undef ", *param.name}, header);
    }
    return true;
}

bool ShaderBuilder::GenerateSourceMain() {
    GeneratedLineOrigin mainOrigin;
    mainOrigin.kind = GeneratedLineKind::Main;
    Line({}, mainOrigin);
    Line({"void main() {"}, mainOrigin);
    // Dependency order means that each result variable is declared before a later call reads it. A
    // stub is called once, however many others read its result.
    for (Node* node : dependencyOrder) {
        if (!IsStub(node)) continue;
        auto* stub = static_cast<StubNode*>(node);
        const StubMetadata& metadata = *stub->GetMetadata();
        const NodeNames& record = names[node];
        std::string call = "  ";
        // A stub returning vec4 gives "vec4 _var_3 = _func_3(_var_2);", a void one just the call.
        if (record.returnType != VoidType)
            call += std::string(GetTypeString(record.returnType)) + " " + record.variable + " = ";
        call += record.function + "(";
        // Testing i instead would put a comma in front of the first argument whenever a skipped
        // texture parameter precedes it.
        bool first = true;
        for (size_t i = 0; i < metadata.params.size(); ++i) {
            if (metadata.params[i].type == TextureType) continue;
            const NodeNames* argument = NamesOfSource(stub, i);
            if (!argument) {
                LOG_ERROR("Parameter not connected");
                return false;
            }
            if (!first) call += ", ";
            call += argument->variable;
            first = false;
        }
        GeneratedLineOrigin callOrigin = mainOrigin;
        callOrigin.stub = lineMap.AddStub(stub);
        Line({call, ");"}, callOrigin);
    }
    Line({"}"}, mainOrigin);
    return true;
}

// The pieces must hold no line feed, since exactly one map entry is added. An empty list writes a
// blank line, which counts like any other.
void ShaderBuilder::Line(std::initializer_list<std::string_view> pieces,
                         GeneratedLineOrigin origin) {
    for (std::string_view piece : pieces) text += piece;
    text += '\n';
    lineMap.Add(std::move(origin));
}

GeneratedLineOrigin ShaderBuilder::DeclaredBy(const StubNode* stub, const std::string& name,
                                              StubTextPosition position) {
    GeneratedLineOrigin origin;
    origin.stub = lineMap.AddStub(stub);
    origin.position = position;
    origin.declared = name;
    return origin;
}
