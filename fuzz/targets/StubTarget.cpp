// A shader stub as a user types it: analysed, made into a node whose
// parameters are fed, built into both stages' source, then edited (the text
// after the first "\n=====\n", or the same text once more) and built again.
#include <string>
#include <string_view>

#include "FuzzEngine.h"
#include "FuzzTargets.h"
#include "graph/ValueNode.h"
#include "shaders/ShaderBuilder.h"
#include "shaders/StubNode.h"

namespace {

const char EditMark[] = "\n=====\n";

// Every value the analyser knows, one node each, and a second stub: each
// parameter slot takes the first that it accepts.
struct Feeds {
    StaticValueNode<FloatType> floatValue;
    StaticValueNode<Vec2Type> vec2Value;
    StaticValueNode<Vec3Type> vec3Value;
    StaticValueNode<Vec4Type> vec4Value;
    StaticValueNode<TextureType> textureValue;
    StubNode upstream;

    void Connect(StubNode& stub) {
        Node* const sources[] = {&floatValue, &vec2Value,    &vec3Value,
                                 &vec4Value,  &textureValue, &upstream};
        const StubMetadata* metadata = stub.GetMetadata();
        for (size_t i = 0; metadata && i < metadata->params.size(); ++i) {
            Slot* slot = stub.GetParameterSlot(i);
            if (!slot) continue;
            for (Node* source : sources)
                if (source != &stub && slot->Connect(source)) break;
        }
    }
};

void BuildBothStages(StubNode& stub) {
    ShaderBuilder::FromStub(&stub, true);
    ShaderBuilder::FromStub(&stub, false);
}

}  // namespace

int FuzzStub(const uint8_t* data, size_t size) {
    FuzzEngine::UseStubLibrary();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t mark = input.find(EditMark);
    const std::string text(input.substr(0, mark));
    const std::string edit(
        mark == std::string_view::npos ? text : input.substr(mark + sizeof(EditMark) - 1));

    // Evaluating a stub analyses its text: each text is analysed where the
    // player analyses it, once per change.
    Feeds feeds;
    // The upstream stub is the edit, its own parameters fed by the first stub:
    // a cycle when they meet.
    feeds.upstream.source.SetDefault(edit);
    feeds.upstream.Evaluate();
    StubNode stub;
    stub.source.SetDefault(text);
    stub.Evaluate();
    feeds.Connect(stub);
    BuildBothStages(stub);

    stub.source.SetDefault(edit);
    stub.Evaluate();
    feeds.Connect(stub);
    BuildBothStages(stub);
    return 0;
}
