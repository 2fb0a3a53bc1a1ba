/*
 * Exercises StubNode, which turns its source text into metadata and one input slot per parameter
 * that can have one. Changing the text only marks the node as not operated and tells dependents.
 * The next Evaluate analyses the text, reuses slots whose parameter kept its name and type, and
 * destroys the rest. The tests check slots and connections across such edits, and use StubWatcher
 * to record which message codes a dependent receives: ValueChanged, OutputChanged or
 * StructureChanged.
 */
#include <gtest/gtest.h>

#include "graph/NodeClass.h"
#include "graph/ValueNode.h"
#include "shaders/StubNode.h"
#include "shaders/StubTestHelpers.h"
#include "shaders/StubWatcher.h"
#include "shaders/ValueStubSlot.h"

namespace {

// The usual starting stub: two parameters of different types, each of which gets a slot.
const char* const TwoParams = ":name \"s\"\n:param float amount\n:param vec3 tint\n";

// Lists the names in slot order, so one comparison checks both which slots exist and how they are
// sorted.
std::vector<std::string> InputNames(const Node& node) {
    std::vector<std::string> names;
    for (Slot* slot : node.inputs) names.push_back(slot->Name());
    return names;
}

// Compares by address, since two slots may carry the same name.
bool HasDependent(const Node& node, const Slot* slot) {
    for (Slot* dependent : node.dependents)
        if (dependent == slot) return true;
    return false;
}

// A stub with the parameters "amount" (float, fed by a float node) and "tint" (vec3).
class ConnectedStub : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can use amount and its
    // connection without checking them again.
    void SetUp() override {
        Analyze(stub, TwoParams);
        amount = stub.FindParameterSlot("amount");
        ASSERT_NE(amount, nullptr);
        ASSERT_TRUE(amount->Connect(&amountSource));
    }

    // Declared before stub and so destroyed after it: the stub's slot still has a live source to
    // leave.
    StaticValueNode<FloatType> amountSource;
    StubNode stub;
    // Owned by stub. An edit that drops or retypes the parameter destroys the slot, and this
    // pointer must not be used after that.
    Slot* amount = nullptr;
};

// A new stub has its source slot and nothing else. The source is found by name and is listed, but
// it does not count among the inputs.
TEST(StubNode, CreatedByClassNameEmpty) {
    NodeClass* nodeClass = NodeClassRegistry::Instance().Find("Stub");
    ASSERT_NE(nodeClass, nullptr);
    std::unique_ptr<Node> node(nodeClass->Create());
    auto* stub = dynamic_cast<StubNode*>(node.get());
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->type, StubType);
    EXPECT_EQ(stub->GetMetadata(), nullptr);
    EXPECT_TRUE(stub->inputs.empty());
    ASSERT_EQ(stub->listed.size(), 1u);
    EXPECT_EQ(stub->listed[0], &stub->source);
    EXPECT_EQ(stub->FindNamedSlot(InternSlotName("Source")), &stub->source);
    EXPECT_EQ(stub->source.Value(), "");
    EXPECT_EQ(stub->GetParameterSlot(0), nullptr);
}

// GetParameterSlot is indexed by parameter, not by input. The mat4 and void parameters have no
// slot, so "image" is parameter 2 but input 1, and "amount" is parameter 3 but input 2.
TEST(StubNode, EvaluateMakesOneSlotPerParameterInDeclarationOrder) {
    StubNode stub;
    Analyze(stub,
            ":name \"s\"\n:param vec4 color\n:param mat4 m\n:param sampler2DMS image\n"
            ":param float amount\n:param void nothing\n:param vec2 offset\n:param vec3 tint\n");
    ASSERT_NE(stub.GetMetadata(), nullptr);
    EXPECT_EQ(InputNames(stub),
              (std::vector<std::string>{"color", "image", "amount", "offset", "tint"}));
    EXPECT_EQ(stub.listed, stub.inputs);
    // The "Source" slot has left the lists.
    EXPECT_EQ(stub.FindNamedSlot(InternSlotName("Source")), nullptr);

    struct Expected {
        // Rows follow the parameter order, with -1 for the mat4 and void parameters. A texture
        // slot takes textures but no stubs.
        int32_t slotType;  // -1: no slot
        bool acceptsStub;
    };
    const Expected expected[] = {{Vec4Type, true},  {-1, false}, {TextureType, false},
                                 {FloatType, true}, {-1, false}, {Vec2Type, true},
                                 {Vec3Type, true}};
    const std::vector<StubParam>& params = stub.GetMetadata()->params;
    ASSERT_EQ(params.size(), std::size(expected));
    for (size_t i = 0; i < params.size(); ++i) {
        SCOPED_TRACE(*params[i].name);
        Slot* slot = stub.GetParameterSlot(i);
        if (expected[i].slotType < 0) {
            EXPECT_EQ(slot, nullptr);
            EXPECT_EQ(stub.FindParameterSlot(*params[i].name), nullptr);
            continue;
        }
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->GetType(), expected[i].slotType);
        // Compares the name objects themselves: the slot shares its parameter's name instead of
        // holding a copy.
        EXPECT_EQ(slot->NameDescriptor(), params[i].name);
        EXPECT_EQ(stub.FindParameterSlot(*params[i].name), slot);
        EXPECT_TRUE(slot->Accepts(expected[i].slotType));
        EXPECT_EQ(slot->Accepts(StubType), expected[i].acceptsStub);
        EXPECT_FALSE(slot->IsMulti());
        EXPECT_TRUE(slot->UsesDefault());
    }
    // One past the last parameter gives null, so callers may probe an index without knowing the
    // count.
    EXPECT_EQ(stub.GetParameterSlot(params.size()), nullptr);
}

// A slot accepts its own value type and, unless it is a texture slot, a stub. A mismatched node is
// refused by a false result from Connect.
TEST(StubNode, ParameterSlotsTakeValuesOrStubs) {
    StubNode stub, upstream;
    Analyze(stub, ":name \"s\"\n:param float amount\n:param sampler2D image\n");
    StaticValueNode<FloatType> floatNode;
    StaticValueNode<Vec3Type> vec3Node;
    StaticValueNode<TextureType> textureNode;
    Slot* amount = stub.FindParameterSlot("amount");
    Slot* image = stub.FindParameterSlot("image");
    ASSERT_NE(amount, nullptr);
    ASSERT_NE(image, nullptr);

    EXPECT_FALSE(amount->Connect(&vec3Node));
    EXPECT_FALSE(amount->Connect(&textureNode));
    EXPECT_TRUE(amount->Connect(&floatNode));
    // Connecting again replaces the earlier source without a disconnect in between. The upstream
    // stub is still empty here, so acceptance depends on the node's type and not on its metadata.
    EXPECT_TRUE(amount->Connect(&upstream));
    EXPECT_EQ(amount->Source(), &upstream);
    EXPECT_FALSE(amount->UsesDefault());

    EXPECT_FALSE(image->Connect(&upstream));
    EXPECT_FALSE(image->Connect(&floatNode));
    EXPECT_TRUE(image->Connect(&textureNode));
}

// A connected stub supplies no number, so Value falls back to the slot's default. 0.25 is exact in
// binary, which makes the plain comparison valid.
TEST(StubNode, StubOnAFloatSlotReadsTheDefaultValue) {
    StubNode upstream;
    StubNode stub;
    Analyze(stub, ":name \"s\"\n:param float amount\n");
    auto* amount = static_cast<ValueStubSlot<FloatType>*>(stub.FindParameterSlot("amount"));
    amount->SetDefault(0.25f);
    ASSERT_TRUE(amount->Connect(&upstream));
    EXPECT_EQ(amount->Value(), 0.25f);
}

// Slots are matched by name and type, not by position: "amount" moves from the first place to the
// third and keeps its address, its source and its place among the source's dependents.
TEST_F(ConnectedStub, EditKeepsSlotsOfParametersThatKeepNameAndType) {
    auto* tint = static_cast<ValueStubSlot<Vec3Type>*>(stub.FindParameterSlot("tint"));
    tint->SetDefault(Vec3(1, 2, 3));

    // New order, a new parameter, the body changed.
    Analyze(stub,
            ":name \"s\"\n:param vec3 tint\n:param float extra\n:param float amount\nSHADER {}\n");
    EXPECT_EQ(InputNames(stub), (std::vector<std::string>{"tint", "extra", "amount"}));
    EXPECT_EQ(stub.FindParameterSlot("amount"), amount);
    EXPECT_EQ(stub.FindParameterSlot("tint"), tint);
    EXPECT_EQ(amount->Source(), &amountSource);
    // The default value lives in the slot, so keeping the slot keeps what was set on it.
    EXPECT_EQ(tint->Default(), Vec3(1, 2, 3));
    EXPECT_TRUE(HasDependent(amountSource, amount));
    // The reused slot and its new parameter share one name object.
    EXPECT_EQ(stub.GetMetadata()->params[2].name, amount->NameDescriptor());
    EXPECT_EQ(stub.GetMetadata()->body, "SHADER {}\n");
}

// The same name with another type is a new slot: it starts on its default and does not inherit the
// connection. The fixture's amount pointer is dead after the edit and is not used again.
TEST_F(ConnectedStub, ChangedTypeReplacesTheSlot) {
    Analyze(stub, ":name \"s\"\n:param vec2 amount\n:param vec3 tint\n");
    Slot* newAmount = stub.FindParameterSlot("amount");
    ASSERT_NE(newAmount, nullptr);
    EXPECT_EQ(newAmount->GetType(), Vec2Type);
    EXPECT_TRUE(newAmount->UsesDefault());
    // The old slot is gone and the float node no longer feeds anything.
    EXPECT_TRUE(amountSource.dependents.empty());
}

// Covers both kinds of source, a value node and a stub. Each must lose the destroyed slot from its
// dependents, or it would go on notifying freed memory.
TEST_F(ConnectedStub, RemovedParameterDestroysItsSlot) {
    StubNode upstream;
    ASSERT_TRUE(stub.FindParameterSlot("tint")->Connect(&upstream));

    Analyze(stub, ":name \"s\"\n");
    EXPECT_TRUE(stub.inputs.empty());
    EXPECT_EQ(stub.FindParameterSlot("amount"), nullptr);
    EXPECT_TRUE(amountSource.dependents.empty());
    EXPECT_TRUE(upstream.dependents.empty());
}

// The parameter itself remains at index 0, but mat4 has no slot, so the old one is destroyed as if
// the parameter had been removed.
TEST_F(ConnectedStub, ParameterTurnedMat4LosesItsSlot) {
    Analyze(stub, ":name \"s\"\n:param mat4 amount\n:param vec3 tint\n");
    EXPECT_EQ(stub.GetParameterSlot(0), nullptr);
    EXPECT_EQ(stub.FindParameterSlot("amount"), nullptr);
    EXPECT_EQ(InputNames(stub), std::vector<std::string>{"tint"});
    EXPECT_TRUE(amountSource.dependents.empty());
}

// Finding by name returns the first of equal names; the second is reachable only by index.
TEST(StubNode, RepeatedParameterNamesGetASlotEach) {
    StaticValueNode<FloatType> source;
    StubNode stub;
    Analyze(stub, ":name \"s\"\n:param float x\n:param float x\n");
    Slot* first = stub.GetParameterSlot(0);
    Slot* second = stub.GetParameterSlot(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(stub.FindParameterSlot("x"), first);
    ASSERT_TRUE(first->Connect(&source));

    // An edit must not hand one old slot to both parameters named "x". The first keeps its slot
    // and source, and three parameters give three slots.
    Analyze(stub, ":name \"s\"\n:param float x\n:param float x\n:param float y\n");
    EXPECT_EQ(stub.GetParameterSlot(0), first);
    EXPECT_EQ(first->Source(), &source);
    EXPECT_EQ(stub.inputs.size(), 3u);
}

// A text without a name is a failed analysis, and the stub keeps its previous metadata object and
// slots, down to the same addresses.
TEST(StubNode, SourceWithoutNameKeepsWhatTheStubHad) {
    StubNode stub;
    Analyze(stub, TwoParams);
    const StubMetadata* metadata = stub.GetMetadata();
    std::vector<Slot*> inputs = stub.inputs;

    LogCapture log;
    Analyze(stub, ":param float other\n");
    EXPECT_TRUE(log.Contains("Shader stub has no name."));
    EXPECT_EQ(stub.GetMetadata(), metadata);
    EXPECT_EQ(stub.inputs, inputs);
    // The node counts as operated even though the analysis failed. Otherwise each Evaluate would
    // read the same bad text and log the error again, which the second half rules out.
    EXPECT_TRUE(stub.operated);

    log.Clear();
    stub.Evaluate();
    EXPECT_TRUE(log.Messages().empty());
}

// With no earlier analysis to fall back on, a nameless text leaves the node as empty as a new one.
TEST(StubNode, NeverNamedHasNoMetadataAndNoSlots) {
    LogCapture log;
    StubNode stub;
    Analyze(stub, ":param float x\nSHADER {}\n");
    EXPECT_EQ(stub.GetMetadata(), nullptr);
    EXPECT_TRUE(stub.inputs.empty());
    EXPECT_EQ(stub.GetParameterSlot(0), nullptr);
}

// Evaluating without a change costs nothing, and setting the same text again is no change either.
// An edit to the body alone does count, so the third text brings the second rebuild.
TEST(StubNode, AnalysesOncePerSourceChange) {
    auto observer = std::make_shared<RebuildObserver>();
    StubNode stub;
    stub.AddObserver(observer);
    Analyze(stub, TwoParams);
    stub.Evaluate();
    stub.Evaluate();
    EXPECT_EQ(observer->rebuilds, 1);
    Analyze(stub, TwoParams);
    EXPECT_EQ(observer->rebuilds, 1);
    Analyze(stub, std::string(TwoParams) + "body\n");
    EXPECT_EQ(observer->rebuilds, 2);
    stub.RemoveObserver(observer);
}

// The comparison happens when the text is set: dependents hear nothing and the node does not even
// become stale.
TEST(StubNode, IdenticalSourcePostsNothing) {
    StubNode stub;
    Analyze(stub, TwoParams);
    StubWatcher watcher(&stub);
    stub.source.SetDefault(TwoParams);
    EXPECT_TRUE(watcher.codes.empty());
    EXPECT_TRUE(stub.operated);
}

// The change is announced at once, but the analysis waits: operated stays false until someone
// evaluates the stub.
TEST(StubNode, SourceChangeTellsDependentsValueChanged) {
    StubNode stub;
    Analyze(stub, TwoParams);
    StubWatcher watcher(&stub);
    stub.source.SetDefault(std::string(TwoParams) + "x\n");
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{ValueChanged});
    EXPECT_FALSE(stub.operated);
}

TEST(StubNode, ConnectedSourceTextIsRead) {
    StaticValueNode<StringType> text;
    text.SetValue(TwoParams);
    StubNode stub;
    StubWatcher watcher(&stub);
    // Evaluated first so that operated is true and the check after Connect shows a real transition
    // to false.
    stub.Evaluate();
    ASSERT_TRUE(stub.source.Connect(&text));
    EXPECT_FALSE(stub.operated);
    // Counted instead of compared as a list, because connecting may post other codes besides this
    // one.
    EXPECT_EQ(watcher.CountOf(ValueChanged), 1u);
    stub.Evaluate();
    ASSERT_NE(stub.GetMetadata(), nullptr);
    EXPECT_EQ(stub.inputs.size(), 2u);

    watcher.codes.clear();
    // Evaluation takes the source slot off the node's lists, yet the slot still has to hear
    // changes from the text node, as this second text shows.
    text.SetValue(":name \"s\"\n");
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{ValueChanged});
    stub.Evaluate();
    EXPECT_TRUE(stub.inputs.empty());
}

// A new number changes what the stub puts out but not its code. Dependents get OutputChanged
// instead of ValueChanged, and the stub itself needs no new analysis.
TEST_F(ConnectedStub, ValueChangeUpstreamTellsOutputChanged) {
    StubWatcher watcher(&stub);

    amountSource.SetValue(0.5f);
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{OutputChanged});
    EXPECT_TRUE(stub.operated);

    // A default written while the slot sits on it counts the same way.
    watcher.codes.clear();
    static_cast<ValueStubSlot<Vec3Type>*>(stub.FindParameterSlot("tint"))
        ->SetDefault(Vec3(1, 0, 0));
    EXPECT_EQ(watcher.codes, std::vector<int32_t>{OutputChanged});
}

// When the source is a stub, its text is part of the code that dependents build on, so the news
// travels on as ValueChanged. The receiving stub's own text is unchanged, so it stays operated.
TEST(StubNode, StubChangeUpstreamTellsValueChanged) {
    StubNode upstream;
    Analyze(upstream, ":name \"up\"\n:returns float\n");
    StubNode stub;
    Analyze(stub, TwoParams);
    ASSERT_TRUE(stub.FindParameterSlot("amount")->Connect(&upstream));
    StubWatcher watcher(&stub);

    upstream.source.SetDefault(":name \"up\"\n:returns float\nSHADER { return 1.0; }\n");
    EXPECT_EQ(watcher.CountOf(ValueChanged), 1u);
    EXPECT_EQ(watcher.CountOf(OutputChanged), 0u);
    EXPECT_TRUE(stub.operated);
}

// Swapping a parameter's default for a node is announced both as a change of value and as a change
// of structure, once each, without making the stub's own analysis stale.
TEST(StubNode, ConnectingAParameterTellsValueChanged) {
    StaticValueNode<FloatType> amountSource;
    StubNode stub;
    Analyze(stub, TwoParams);
    StubWatcher watcher(&stub);
    ASSERT_TRUE(stub.FindParameterSlot("amount")->Connect(&amountSource));
    EXPECT_EQ(watcher.CountOf(ValueChanged), 1u);
    EXPECT_EQ(watcher.CountOf(StructureChanged), 1u);
    EXPECT_TRUE(stub.operated);
}

// Whoever lists the stub's inputs must hear when slots go away, not only when
// new ones come.
TEST(StubNode, DroppedSlotsTellDependentsStructureChanged) {
    StubNode stub;
    Analyze(stub, TwoParams);
    StubWatcher watcher(&stub);
    Analyze(stub, ":name \"s\"\n:param float amount\n");
    EXPECT_GE(watcher.CountOf(StructureChanged), 1u);

    // An edit that touches only the body leaves the slots alone and must not report a change of
    // structure.
    watcher.codes.clear();
    Analyze(stub, ":name \"s\"\n:param float amount\nbody\n");
    EXPECT_EQ(watcher.CountOf(StructureChanged), 0u);
}

// Slot creation delivers its messages at once; a dependent that evaluates the
// stub from its handler (as a solid material does) must not start a second
// analysis, nor be told of a cycle.
TEST(StubNode, EvaluateDuringTheRebuildDoesNotAnalyseAgain) {
    StubNode stub;
    StubWatcher watcher(&stub);
    int midRebuild = 0;
    watcher.onMessage = [&](const Message&) {
        const StubMetadata* metadata = stub.GetMetadata();
        // Fewer slots than parameters means that the rebuild is still under way. The test holds
        // only because float, vec3 and vec4 all get a slot; with a mat4 parameter the counts would
        // never meet.
        if (!metadata || stub.inputs.size() >= metadata->params.size()) return;
        ++midRebuild;
        stub.Evaluate();
        stub.Operate();
        EXPECT_EQ(stub.GetMetadata(), metadata);
        // The parameter map is still being filled: reading past it is safe.
        for (size_t i = 0; i < metadata->params.size(); ++i) stub.GetParameterSlot(i);
    };
    auto observer = std::make_shared<RebuildObserver>();
    stub.AddObserver(observer);
    LogCapture log;

    Analyze(stub, ":name \"s\"\n:param float a\n:param vec3 b\n:param vec4 c\n");
    // Makes sure that the handler really ran during the rebuild; otherwise the checks below would
    // pass without testing anything.
    EXPECT_GT(midRebuild, 0);
    EXPECT_EQ(observer->rebuilds, 1);
    EXPECT_EQ(InputNames(stub), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(log.CountAt(Error), 0u);
    EXPECT_TRUE(stub.operated);
    // The handler writes to midRebuild, which is destroyed before the watcher, so it is cleared
    // while both exist.
    watcher.onMessage = nullptr;
    stub.RemoveObserver(observer);
}

// A value change queued for a slot that a rebuild in the same drain destroys
// must not reach the destroyed slot.
TEST_F(ConnectedStub, NewsForADestroyedSlotIsDropped) {
    // Only sets the text. The old slots stay until the handler below evaluates the stub, and the
    // watcher is created later so that it does not record this change.
    stub.source.SetDefault(":name \"s\"\n:param vec3 tint\n");

    // Serves only to get a handler called while messages are being delivered; it watches no stub.
    StubWatcher driver;
    StubWatcher watcher(&stub);
    driver.onMessage = [&](const Message& message) {
        if (message.code != OwnerChanged) return;
        amountSource.SetValue(2.0f);  // queued: a drain is running
        stub.Evaluate();              // destroys the "amount" slot
    };
    // Posts the OwnerChanged that starts the handler. The value change is then queued behind it
    // and comes up for delivery after the "amount" slot is gone.
    driver.SetOwner(nullptr);
    // Shows that the rebuild took place inside the handler, without which the zero count below
    // would prove nothing.
    EXPECT_EQ(InputNames(stub), std::vector<std::string>{"tint"});
    EXPECT_EQ(watcher.CountOf(OutputChanged), 0u);
    driver.onMessage = nullptr;
}

// Puts the stub in the middle of a chain whose two ends outlive it. Its destruction has to free
// both sides: the value node forgets the stub's slot, and the downstream slot returns to its
// default.
TEST(StubNode, DestroyedStubLeavesItsSourcesAndDependents) {
    StaticValueNode<FloatType> amountSource;
    StubNode downstream;
    Analyze(downstream, TwoParams);
    Slot* amount = downstream.FindParameterSlot("amount");
    {
        StubNode stub;
        Analyze(stub, TwoParams);
        ASSERT_TRUE(stub.FindParameterSlot("amount")->Connect(&amountSource));
        ASSERT_TRUE(amount->Connect(&stub));
    }
    EXPECT_TRUE(amountSource.dependents.empty());
    EXPECT_TRUE(amount->UsesDefault());
}

// The prototype gets its text through a connection, but the clone receives the text itself as its
// own default. It is independent of the text node and has no inputs until it is evaluated.
TEST(StubNode, CloneTakesTheSourceText) {
    NodeClass* nodeClass = NodeClassRegistry::Instance().Find("Stub");
    ASSERT_NE(nodeClass, nullptr);
    StaticValueNode<StringType> text;
    text.SetValue(TwoParams);
    StubNode prototype;
    ASSERT_TRUE(prototype.source.Connect(&text));
    prototype.Evaluate();

    std::unique_ptr<Node> node(nodeClass->Clone(prototype));
    auto* clone = dynamic_cast<StubNode*>(node.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->source.Default(), TwoParams);
    EXPECT_TRUE(clone->source.UsesDefault());
    EXPECT_TRUE(clone->inputs.empty());
    clone->Evaluate();
    EXPECT_EQ(InputNames(*clone), (std::vector<std::string>{"amount", "tint"}));
    // The clone builds slots of its own; sharing them would give one slot two owners.
    EXPECT_NE(clone->FindParameterSlot("amount"), prototype.FindParameterSlot("amount"));
}

}  // namespace
