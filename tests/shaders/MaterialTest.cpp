/*
 * Tests Material, which picks a pass for a drawing phase from its two pass slots, and
 * SolidMaterial, which wires an inner material to a pass and two stubs of its own and to the
 * shared built-in shadow pass. The plain Material tests use the node graph alone, while the
 * fixture tests need the stub library, the GL services and normally the built-in passes in place
 * before a material is made. A drawing test goes from Resolve to the inner material, from there
 * through GetPass to the pass, and reads back the centre pixel of a quad.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "graph/NodeClass.h"
#include "graph/ValueNode.h"
#include "shaders/EngineStubTexts.h"
#include "shaders/PassDrawing.h"
#include "shaders/PassTestSupport.h"
#include "shaders/Material.h"
#include "shaders/SolidMaterial.h"
#include "shaders/StubTestHelpers.h"
#include "support/GLCallLog.h"

namespace {

// Tests replace the text under this name; a solid material's own fragment stub reads from the same
// source node, so the change reaches it.
const char* const SolidFragment = "material/solid/solidPass-fragment";

// Names come in slot order, so comparing the result checks the order as well.
std::vector<std::string> InputNames(const Node& node) {
    std::vector<std::string> names;
    for (Slot* slot : node.inputs) names.push_back(slot->Name());
    return names;
}

// The slot of that name along the node's inputs, as the document loader finds it.
Slot* InputNamed(const Node& node, const std::string& name) {
    for (Slot* slot : node.inputs)
        if (slot->Name() == name) return slot;
    // Null means the node does not expose such a slot. Callers that cast the result directly rely
    // on the name being there.
    return nullptr;
}

// A node that draws from a material, as a drawable does, and records what reaches it.
class MaterialWatcher : public Node {
public:
    explicit MaterialWatcher(Node* material)
        : Node(DrawableType), materialSlot(this, InternSlotName("Material"), false, true, true) {
        materialSlot.Connect(material);
        // Drops what the connection itself delivered, so codes holds only later messages.
        codes.clear();
    }
    void HandleMessage(const Message& message) override { codes.push_back(message.code); }

    std::vector<int32_t> codes;  // before the slot: its construction already delivers
    TypedSlot<MaterialType, Material> materialSlot;
};

TEST(Material, CreatedByClassNameWithTwoPassSlots) {
    std::unique_ptr<Node> node(NodeClassRegistry::Instance().Find("Material")->Create());
    // The cast only looks at the object; node keeps ownership and deletes it at the end of the
    // test.
    auto* material = dynamic_cast<Material*>(node.get());
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->type, MaterialType);
    EXPECT_EQ(InputNames(*material), (std::vector<std::string>{"Solid Pass", "Shadow Pass"}));
    EXPECT_EQ(material->listed, material->inputs);
    EXPECT_EQ(material->FindNamedSlot(InternSlotName("Shadow Pass")), &material->shadowPass);
    // A plain material stands for itself, whereas a solid material resolves to the one inside it.
    EXPECT_EQ(material->Resolve(), material);
}

TEST(Material, GivesThePassOfEachPhase) {
    Material material;
    Pass solid;
    Pass shadow;
    // With nothing connected even the two real phases give null, just like -1 and 2, which are not
    // phases.
    for (int phase : {-1, int(ShadowPhase), int(SolidPhase), 2})
        EXPECT_EQ(material.GetPass(phase), nullptr) << phase;
    ASSERT_TRUE(material.solidPass.Connect(&solid));
    ASSERT_TRUE(material.shadowPass.Connect(&shadow));
    struct Case {
        int phase;
        Pass* pass;
    };
    // Two different passes are connected, so slots swapped between the phases would show.
    for (const Case& c : {Case{ShadowPhase, &shadow}, Case{SolidPhase, &solid}, Case{2, nullptr},
                          Case{-1, nullptr}})
        EXPECT_EQ(material.GetPass(c.phase), c.pass) << c.phase;
}

TEST(Material, ConnectionChangesTellItsDependents) {
    Material material;
    MaterialWatcher watcher(&material);
    Pass pass;
    material.solidPass.Connect(&pass);
    // Exactly one message per connection; a repeated one would fail as much as a missing one.
    EXPECT_EQ(std::count(watcher.codes.begin(), watcher.codes.end(), OutputChanged), 1);
    watcher.codes.clear();
    // A value change inside the pass is the pass's own news, not a material change.
    pass.blending.SetDefault(0.5f);
    EXPECT_EQ(std::count(watcher.codes.begin(), watcher.codes.end(), ValueChanged), 0);
}

class SolidMaterialTest : public GLServicesTest {
protected:
    void SetUp() override {
        GLServicesTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the passes and meshes would be built with no services behind them.
        if (HasFatalFailure()) return;
        builtin = InstallBuiltinPasses();
        frontFacing = std::make_unique<QuadMesh>(false);
        backFacing = std::make_unique<QuadMesh>(true);
    }

    // Makes the material through the class registry, as a plain Node first. Ownership moves to the
    // result only once the cast has succeeded; if it fails, node still deletes the object and the
    // caller gets null.
    std::unique_ptr<SolidMaterial> MakeMaterial() {
        std::unique_ptr<Node> node(NodeClassRegistry::Instance().Find("Solid Material")->Create());
        auto* material = dynamic_cast<SolidMaterial*>(node.get());
        EXPECT_NE(material, nullptr);
        if (material) node.release();
        return std::unique_ptr<SolidMaterial>(material);
    }

    // Draws the phase's pass of the material a drawable would see, the way a drawable does.
    Pixel DrawPhase(Node& materialNode, int phase) {
        // The cast is unchecked, so the node passed in must resolve to a Material.
        auto* material = static_cast<Material*>(materialNode.Resolve());
        Pass* pass = material->GetPass(phase);
        EXPECT_NE(pass, nullptr);
        // EXPECT_NE lets the function run on, and the ASSERT macros cannot be used where a value
        // is returned, so null needs its own exit.
        if (!pass) return Pixel{};
        // The solid pass culls front faces, the shadow pass back faces.
        DrawToWindow(*pass, globals, phase == SolidPhase ? backFacing->mesh : frontFacing->mesh);
        // Checked after the draw, since a missing program would otherwise show only as a wrong
        // pixel.
        EXPECT_TRUE(pass->HasProgram());
        return WindowCentre();
    }

    // Built with the fixture object, before SetUp runs, so the stub texts exist when the built-in
    // passes are made. Being declared first it is also destroyed last, after those passes.
    StubLibraryScope library{EngineStubTexts()};
    std::unique_ptr<BuiltinPassesScope> builtin;
    std::unique_ptr<QuadMesh> frontFacing;
    std::unique_ptr<QuadMesh> backFacing;
    GlobalUniforms globals;
};

TEST_F(SolidMaterialTest, IsWiredAtConstruction) {
    std::unique_ptr<SolidMaterial> solid = MakeMaterial();
    ASSERT_NE(solid, nullptr);
    EXPECT_EQ(solid->type, MaterialType);
    EXPECT_EQ(solid->Resolve(), &solid->material);
    EXPECT_EQ(solid->material.GetPass(ShadowPhase), &builtin->Get()->shadowPass);
    EXPECT_EQ(solid->material.GetPass(SolidPhase), &solid->pass);
    EXPECT_EQ(solid->pass.vertexShader.Get(), &solid->vertexStub);
    EXPECT_EQ(solid->pass.fragmentShader.Get(), &solid->fragmentStub);
    EXPECT_EQ(solid->pass.uberShader.Get(), library.Get("uber"));
    // The material has its own stub objects, but their source slots read the same text nodes as
    // the library's stubs.
    EXPECT_EQ(solid->vertexStub.source.RawSource(),
              library.Get("material/solid/solidPass-vertex")->source.RawSource());
    EXPECT_EQ(solid->fragmentStub.source.RawSource(),
              library.Get(SolidFragment)->source.RawSource());
    EXPECT_TRUE(solid->pass.renderState.depthTest);
    EXPECT_EQ(solid->pass.blending.Default(), 1.0f);
    EXPECT_EQ(solid->pass.faceMode.Default(), 0.0f);
    EXPECT_EQ(solid->link.RawSource(), &solid->material);
    // The link to the inner material stays out of listed, so it does not turn up among the shader
    // parameters.
    EXPECT_EQ(std::count(solid->listed.begin(), solid->listed.end(), &solid->link), 0);
}

TEST_F(SolidMaterialTest, ExposesTheFragmentStubsParameters) {
    std::unique_ptr<SolidMaterial> solid = MakeMaterial();
    EXPECT_EQ(InputNames(*solid), (std::vector<std::string>{"color"}));
    // The lists hold slot pointers, so equality means the material shows the stub's own slots and
    // not copies. A value set through the material therefore lands in the stub directly.
    EXPECT_EQ(solid->inputs, solid->fragmentStub.inputs);
    EXPECT_EQ(solid->listed, solid->inputs);
    Slot* color = solid->fragmentStub.FindParameterSlot("color");
    EXPECT_EQ(solid->FindNamedSlot(InternSlotName("color")), color);
    EXPECT_EQ(color->Owner(), &solid->fragmentStub);
    // The vertex stub's parameters keep to the stub.
    solid->vertexStub.Evaluate();
    // Shows that the stub was parsed and does have lift, so its absence from the material below
    // means something.
    EXPECT_NE(solid->vertexStub.FindParameterSlot("lift"), nullptr);
    EXPECT_EQ(InputNamed(*solid, "lift"), nullptr);
}

TEST_F(SolidMaterialTest, DrawsWithItsPassAndTheBuiltinShadowPass) {
    std::unique_ptr<SolidMaterial> solid = MakeMaterial();
    // The cast fits because the stub text declares color as a vec4 parameter.
    static_cast<ValueSlot<Vec4Type>*>(InputNamed(*solid, "color"))->SetDefault(Vec4(1, 0, 0, 1));
    EXPECT_EQ(DrawPhase(*solid, SolidPhase), (Pixel{255, 0, 0, 255}));
    // The shadow stub writes a constant blue, so the red set above must not appear.
    EXPECT_EQ(DrawPhase(*solid, ShadowPhase), (Pixel{0, 0, 255, 255}));
    // Culling as set up: the solid pass hides front faces, the shadow pass back faces.
    DrawToWindow(solid->pass, globals, frontFacing->mesh);
    // The culled quad leaves the black background untouched.
    EXPECT_EQ(WindowCentre(), (Pixel{0, 0, 0, 255}));
    DrawToWindow(builtin->Get()->shadowPass, globals, backFacing->mesh);
    EXPECT_EQ(WindowCentre(), (Pixel{0, 0, 0, 255}));
}

TEST_F(SolidMaterialTest, ParameterSetOnTheMaterialChangesTheUniformWithoutRelinking) {
    std::unique_ptr<SolidMaterial> solid = MakeMaterial();
    auto* color = static_cast<ValueSlot<Vec4Type>*>(InputNamed(*solid, "color"));
    ASSERT_NE(color, nullptr);
    color->SetDefault(Vec4(1, 0, 0, 1));
    // This first draw gets the program linked, so the log opened below counts only links made
    // after it.
    ASSERT_EQ(DrawPhase(*solid, SolidPhase), (Pixel{255, 0, 0, 255}));

    GLCallLog log;
    color->SetDefault(Vec4(0, 1, 0, 1));
    EXPECT_EQ(DrawPhase(*solid, SolidPhase), (Pixel{0, 255, 0, 255}));
    EXPECT_EQ(log.Count("glLinkProgram"), 0u);

    // Connecting a node changes the stub graph: that rebuilds the sources and the
    // bindings. The texts come out the same, so the shared program is kept.
    StaticValueNode<Vec4Type> connected;
    connected.SetValue(Vec4(1, 1, 0, 1));
    ASSERT_TRUE(color->Connect(&connected));
    // Yellow was never set on the slot, so this pixel can only come from the connected node.
    EXPECT_EQ(DrawPhase(*solid, SolidPhase), (Pixel{255, 255, 0, 255}));
    EXPECT_EQ(log.Count("glLinkProgram"), 0u);
    // connected is declared after solid and is destroyed before it, so the slot lets go of it
    // first.
    color->Disconnect(&connected);
}

TEST_F(SolidMaterialTest, FollowsAChangeOfTheLibraryText) {
    std::unique_ptr<SolidMaterial> first = MakeMaterial();
    // Two materials on one library text show that a change reaches both of them.
    std::unique_ptr<SolidMaterial> second = MakeMaterial();
    static_cast<ValueSlot<Vec4Type>*>(InputNamed(*first, "color"))->SetDefault(Vec4(0, 1, 0, 1));
    ASSERT_EQ(DrawPhase(*first, SolidPhase), (Pixel{0, 255, 0, 255}));

    library.SetSource(SolidFragment,
                      ":name \"solid fragment\"\n:param vec4 color\n:param float gain\n"
                      ":output vec4 GBufferTargetA\n"
                      "SHADER {\n  GBufferTargetA = vec4(color.rgb * gain, 1.0);\n}\n");
    for (SolidMaterial* solid : {first.get(), second.get()}) {
        // Setting the text marks the pass as out of date at once. Evaluating it then rebuilds the
        // stub's parameters, and the material's inputs follow.
        EXPECT_FALSE(solid->pass.operated);
        solid->material.GetPass(SolidPhase)->Evaluate();
        EXPECT_EQ(InputNames(*solid), (std::vector<std::string>{"color", "gain"}));
        EXPECT_EQ(solid->inputs, solid->fragmentStub.inputs);
    }
    // The kept parameter keeps its value; the new one starts at its default.
    static_cast<ValueSlot<FloatType>*>(InputNamed(*first, "gain"))->SetDefault(1.0f);
    // The kept color (0, 1, 0) times gain 1 gives green 255; a color lost in the rebuild would
    // not.
    EXPECT_EQ(DrawPhase(*first, SolidPhase), (Pixel{0, 255, 0, 255}));

    library.SetSource(SolidFragment,
                      ":name \"solid fragment\"\n:output vec4 GBufferTargetA\n"
                      "SHADER {\n  GBufferTargetA = vec4(1.0);\n}\n");
    // The new text declares no parameters, so the slots exposed earlier have to disappear again,
    // from inputs and listed alike.
    first->material.GetPass(SolidPhase)->Evaluate();
    EXPECT_TRUE(first->inputs.empty());
    EXPECT_TRUE(first->listed.empty());
}

TEST_F(SolidMaterialTest, FragmentStubWithoutNameExposesNothing) {
    // The text does declare color, but without a :name line the stub yields no metadata, and so no
    // parameter to expose.
    library.SetSource(SolidFragment, ":param vec4 color\nSHADER {\n}\n");
    std::unique_ptr<SolidMaterial> solid = MakeMaterial();
    EXPECT_TRUE(solid->inputs.empty());
    EXPECT_EQ(solid->fragmentStub.GetMetadata(), nullptr);
}

TEST_F(SolidMaterialTest, AllShareTheOneBuiltinShadowPass) {
    std::unique_ptr<SolidMaterial> first = MakeMaterial();
    std::unique_ptr<SolidMaterial> second = MakeMaterial();
    EXPECT_EQ(first->material.GetPass(ShadowPhase), second->material.GetPass(ShadowPhase));
    EXPECT_NE(first->material.GetPass(SolidPhase), second->material.GetPass(SolidPhase));
}

// The clone's inner connections must lead to its own members. If they still led to the
// prototype's, the two would share parameters and the clone would depend on the prototype's
// lifetime.
TEST_F(SolidMaterialTest, CloneOwnsItsOwnPassAndStubs) {
    std::unique_ptr<SolidMaterial> prototype = MakeMaterial();
    std::unique_ptr<Node> node(
        NodeClassRegistry::Instance().Find("Solid Material")->Clone(*prototype));
    auto* clone = dynamic_cast<SolidMaterial*>(node.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->material.GetPass(SolidPhase), &clone->pass);
    EXPECT_EQ(clone->pass.fragmentShader.Get(), &clone->fragmentStub);
    // The text node is the one thing both share, so a library change reaches the clone too.
    EXPECT_EQ(clone->fragmentStub.source.RawSource(), prototype->fragmentStub.source.RawSource());
    EXPECT_EQ(InputNames(*clone), (std::vector<std::string>{"color"}));
    // Equal names but unequal slot pointers: the clone has parameter slots of its own.
    EXPECT_NE(clone->inputs, prototype->inputs);
}

TEST_F(SolidMaterialTest, DestroyedMaterialLeavesNoDependents) {
    Node* libraryText = library.Get(SolidFragment)->source.RawSource();
    Pass& shadow = builtin->Get()->shadowPass;
    // The library and other passes may already depend on these nodes, so the test compares against
    // counts taken beforehand instead of zero.
    const size_t textDependents = libraryText->dependents.size();
    const size_t shadowDependents = shadow.dependents.size();
    std::unique_ptr<SolidMaterial> solid = MakeMaterial();
    solid->material.GetPass(SolidPhase)->Evaluate();
    // One dependent more on each node: the material's fragment stub on the text, and the inner
    // material's shadow slot on the shared pass. Both outlive the material, so an entry left
    // behind would point to a destroyed object.
    EXPECT_EQ(libraryText->dependents.size(), textDependents + 1);
    EXPECT_EQ(shadow.dependents.size(), shadowDependents + 1);
    solid.reset();
    EXPECT_EQ(libraryText->dependents.size(), textDependents);
    EXPECT_EQ(shadow.dependents.size(), shadowDependents);
}

TEST_F(SolidMaterialTest, WithoutBuiltinPassesItDrawsNoShadow) {
    // The service has to be gone before the material is made, because the shadow pass is wired in
    // at construction.
    builtin.reset();
    // Starts before the material is made, so that a message logged during construction is caught.
    LogCapture capture;
    std::unique_ptr<SolidMaterial> solid = MakeMaterial();
    EXPECT_EQ(solid->material.GetPass(ShadowPhase), nullptr);
    // Only the shadow is lost; the solid phase keeps its own pass.
    EXPECT_EQ(solid->material.GetPass(SolidPhase), &solid->pass);
    EXPECT_TRUE(capture.Contains("No built-in passes"));
}

}  // namespace
