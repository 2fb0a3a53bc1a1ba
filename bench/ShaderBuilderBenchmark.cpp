// Cost of generating one shader stage while a production loads: a deep chain
// of stubs (each feeding the next), and one stub with many parameters fed by
// value nodes (each becoming a uniform). No OpenGL: text generation only. And
// the cost of analysing a stub's text, which every edit of a stub pays.
#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <string>

#include "render/EngineServices.h"
#include "graph/ValueNode.h"
#include "shaders/ShaderBuilder.h"
#include "shaders/StubAnalyzer.h"
#include "shaders/StubLibrary.h"

namespace {

// The stub library with an empty "uber", as the builder needs one.
class LibraryWithUber {
public:
    LibraryWithUber() {
        library.SetSource("uber", ":name \"uber\"\nSHADER {\n}\n");
        EngineServices::stubLibrary = &library;
    }
    ~LibraryWithUber() { EngineServices::stubLibrary = nullptr; }

private:
    StubLibrary library;
};

void Analyze(StubNode& stub, const std::string& text) {
    stub.source.SetDefault(text);
    stub.Evaluate();
}

void BM_BuildStubChain(benchmark::State& state) {
    LibraryWithUber library;
    const size_t length = static_cast<size_t>(state.range(0));
    std::deque<StubNode> chain(length);
    for (size_t i = 0; i < length; ++i) {
        Analyze(chain[i], ":name \"link" + std::to_string(i) +
                              "\"\n:returns vec4\n:param vec4 previous\n:param float gain\n"
                              "SHADER {\n  return previous * gain;\n}\n");
        if (i) chain[i].FindParameterSlot("previous")->Connect(&chain[i - 1]);
    }
    for (auto _ : state) benchmark::DoNotOptimize(ShaderBuilder::FromStub(&chain.back(), false));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(length));
}
BENCHMARK(BM_BuildStubChain)->Arg(10)->Arg(100);

void BM_BuildWideStub(benchmark::State& state) {
    LibraryWithUber library;
    const int parameterCount = static_cast<int>(state.range(0));
    std::string text = ":name \"wide\"\n:returns vec4\n";
    for (int i = 0; i < parameterCount; ++i) text += ":param vec4 p" + std::to_string(i) + "\n";
    text += "SHADER {\n  return vec4(0.0);\n}\n";
    StubNode stub;
    Analyze(stub, text);
    std::deque<StaticValueNode<Vec4Type>> values(static_cast<size_t>(parameterCount));
    for (int i = 0; i < parameterCount; ++i)
        stub.FindParameterSlot("p" + std::to_string(i))->Connect(&values[static_cast<size_t>(i)]);
    for (auto _ : state) benchmark::DoNotOptimize(ShaderBuilder::FromStub(&stub, true));
    state.SetItemsProcessed(state.iterations() * parameterCount);
}
BENCHMARK(BM_BuildWideStub)->Arg(16)->Arg(256);

// A stub as authors write them: a few metadata lines, then a body of GLSL with
// comments, indentation and CR LF line ends, bodyLines long.
std::string WrittenStub(int bodyLines) {
    std::string text =
        ":name \"lit\"\r\n:returns vec4\r\n:param vec4 albedo\r\n:param sampler2D normals\r\n"
        ":param float roughness\r\n:global float gTime\r\n:global vec3 gSkylightColor\r\n"
        ":input vec2 uv\r\n:output vec4 GBufferTargetA\r\n";
    text += "SHADER {\r\n";
    for (int i = 0; i < bodyLines; ++i) {
        switch (i % 4) {
            case 0:
                text +=
                    "  // Light from the sky, softened by roughness (\"rough\" surfaces scatter).\r\n";
                break;
            case 1:
                text += "  vec3 n" + std::to_string(i) +
                        " = normalize(texture(normals, uv).xyz * 2.0 - 1.0);\r\n";
                break;
            case 2:
                text += "\tfloat light" + std::to_string(i) + " = max(dot(n" +
                        std::to_string(i - 1) + ", vec3(0.0, 1.0, 0.0)), 0.0);\r\n";
                break;
            default: text += "\r\n"; break;
        }
    }
    text += "  return albedo * vec4(gSkylightColor, 1.0) * (1.0 - roughness);\r\n}\r\n";
    return text;
}

void BM_AnalyzeStub(benchmark::State& state) {
    const std::string text = WrittenStub(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(StubAnalyzer::FromText(text));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_AnalyzeStub)->Arg(20)->Arg(200)->Arg(2000);

}  // namespace
