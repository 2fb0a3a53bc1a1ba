/*
 * Builds small JSON documents in memory, loads them through LoadDocument or straight through
 * JSONDeserializer, and checks the nodes, slot states and log messages that result. Nodes() puts
 * the root object around a list of elements, and NodeWithId() turns an id back into a typed node.
 * The parameterised suites pass their cases to shared bodies, with LoadSlotTest() serving both the
 * well-formed and the broken slot descriptions. Loading makes the nodes first and connects slots
 * afterwards, so errors about elements come before errors about slots in the captured log, and
 * several tests rely on that order.
 */
#include "document/JSONDeserializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "LoaderTestHelpers.h"
#include "SlotTestNode.h"
#include "animation/SceneTimeNode.h"
#include "document/LoadDocument.h"
#include "document/ValuePayloads.h"
#include "graph/Document.h"
#include "graph/NodeClass.h"

namespace {

// A float value node of a subclass: the loader must not give it the "value" payload.
class FloatSubclassNode : public StaticValueNode<FloatType> {};
// The string is the class name that documents write under "node"; without this registration the
// "Float Subclass" elements below would be reported as naming no node class.
REGISTER_NODE_CLASS(FloatSubclassNode, FloatSubclassNode, "Float Subclass");

// The elements must already be separated by commas, since they are pasted in unchanged. Callers
// pass c_str() of the returned temporary, which lives until the end of the full expression, so the
// text is gone by the time the loader's results are checked.
std::string Nodes(const std::string& elements) { return R"({"nodes": [)" + elements + "]}"; }

// Answers null both when no node has the id and when the node is of another class, so one
// ASSERT_NE covers both. The dynamic_cast also accepts subclasses: a FloatSubclassNode would pass
// as a StaticValueNode<FloatType>, which is why exact class checks need typeid as well.
template <class Class>
Class* NodeWithId(const JSONDeserializer& loader, int32_t id) {
    auto found = loader.nodesById.find(id);
    return found == loader.nodesById.end() ? nullptr : dynamic_cast<Class*>(found->second);
}

// Null here is not a failure: the document is well formed but holds no Document node. The unknown
// root member "other" is passed over without a message, so exactly three Info messages remain.
TEST(LoadDocument, EmptyNodeListLogsTheThreeStepsAndAnswersNull) {
    LogCapture log;
    EXPECT_EQ(LoadDocument(R"({"nodes": [], "other": 1})"), nullptr);
    ASSERT_EQ(log.Messages().size(), 3u);
    const char* steps[] = {"Loading nodes...", "Loading connections...", "Loading done."};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(log.Messages()[i].level, Info);
        // Position 0 means the message begins with this tag. The text between the tag and the
        // step's wording is not compared, so the check does not depend on what stands there.
        EXPECT_EQ(log.Messages()[i].text.find("[JSONDeserializer::JSONDeserializer():"), 0u);
        EXPECT_NE(log.Messages()[i].text.find(steps[i]), std::string::npos)
            << log.Messages()[i].text;
    }
}

// The two ids differ, so both nodes stay in the document; the answer is decided by the order of
// the elements, not by a repeated id.
TEST(LoadDocument, TwoDocumentNodesAnswerTheLaterOne) {
    Document* document = LoadDocument(Nodes(R"({"node": "Document", "id": 1, "name": "first"},
                                                {"node": "Document", "id": 2, "name": "second"})")
                                          .c_str());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetName(), "second");
}

// Ids are local to one load. Id 2 in the second load must lead to that load's own Properties node,
// not to the one made by the first, hence the comparison of the connected nodes as well as of the
// documents.
TEST(LoadDocument, LoadingTheSameTextTwiceMakesTwoNodeSets) {
    const std::string text = Nodes(R"({"node": "Document", "id": 1, "slots": {"properties": 2}},
                                      {"node": "Properties", "id": 2})");
    Document* first = LoadDocument(text.c_str());
    Document* second = LoadDocument(text.c_str());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_NE(first->properties.Get(), second->properties.Get());
    EXPECT_NE(first->properties.Get(), nullptr);
}

// A caller that frees documents must be handed every node the loader made,
// also the one a later element of the same id took the place of.
TEST(LoadDocument, HandsOutTheNodesARepeatedIdReplaced) {
    // The result of LoadDocument is not used, as the text has no Document node and the answer
    // would be null. The created list is filled even so, which lets a caller free nodes when there
    // is no document to reach them from.
    std::vector<Node*> created;
    LoadDocument(Nodes(R"({"node": "Float", "id": 1, "name": "earlier", "value": 1},
                          {"node": "Float", "id": 1, "name": "later", "value": 2},
                          {"node": "Graph", "id": 2, "slots": {"nodes": [1]}})")
                     .c_str(),
                 &created);
    // Three elements give three nodes though there are just two ids; a list gathered from
    // nodesById would hold two and leave "earlier" unfreed.
    ASSERT_EQ(created.size(), 3u);
    std::vector<std::string> names;
    for (Node* node : created) names.push_back(node->GetName());
    // Counting names instead of comparing positions leaves the order of the list open. Each name
    // must appear exactly once, since a node listed twice would be freed twice.
    EXPECT_EQ(std::count(names.begin(), names.end(), "earlier"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "later"), 1);
    // The names were copied out before this call because the nodes are gone after it. The call
    // also empties the vector, so no dangling pointers stay behind in it.
    FreeDocumentNodes(created);
    EXPECT_TRUE(created.empty());
}

// One document covers the whole node pass without slots. Ids may be negative or large as long as
// they fit 32 bits, surplus members such as "v" or "extra" are ignored, and a "value" on a class
// that takes none from the document is no error.
TEST(JSONDeserializer, NodePassGivesNamesFlooredPositionsAndValues) {
    LogCapture log;
    JSONDeserializer loader(Nodes(R"(
        {"node": "Float", "id": 3, "name": "height", "value": 2.5, "position": {"x": 120.7, "y": 40}},
        {"node": "Vec3", "id": -4, "value": {"x": 1, "y": -2, "z": 0.5}, "position": {"x": -0.5, "y": 2.999}},
        {"node": "Vec4", "id": 2000000000, "value": {"x": 1, "y": 2, "z": 3, "w": 4, "v": 5}},
        {"node": "String", "id": 6, "value": "ignored"},
        {"node": "Float Subclass", "id": 7, "value": 9},
        {"node": "Properties", "id": 8, "value": 9, "extra": [1, 2]},
        {"node": "Scene Time", "id": 9, "value": 9})")
                                .c_str());
    EXPECT_EQ(log.CountAt(Error), 0u);
    EXPECT_EQ(loader.nodesById.size(), 7u);
    // No element is a Document, so the loader has nodes but no document.
    EXPECT_EQ(loader.document, nullptr);

    auto* height = NodeWithId<StaticValueNode<FloatType>>(loader, 3);
    ASSERT_NE(height, nullptr);
    EXPECT_EQ(height->GetName(), "height");
    // Positions are floored to whole numbers: 120.7 becomes 120.
    EXPECT_EQ(height->GetPosition(), Vec2(120, 40));
    EXPECT_EQ(height->value, 2.5f);

    auto* vec3 = NodeWithId<StaticValueNode<Vec3Type>>(loader, -4);
    ASSERT_NE(vec3, nullptr);
    EXPECT_EQ(vec3->value, Vec3(1, -2, 0.5f));
    // The negative coordinate tells flooring from truncation: -0.5 floors to -1, where truncation
    // would give 0. Likewise 2.999 becomes 2, not the 3 that rounding would give.
    EXPECT_EQ(vec3->GetPosition(), Vec2(-1, 2));

    auto* vec4 = NodeWithId<StaticValueNode<Vec4Type>>(loader, 2000000000);
    ASSERT_NE(vec4, nullptr);
    EXPECT_EQ(vec4->value, Vec4(1, 2, 3, 4));

    auto* text = NodeWithId<StaticValueNode<StringType>>(loader, 6);
    ASSERT_NE(text, nullptr);
    // A String node does not take "value" from the document: "ignored" is dropped without an error
    // and the value stays empty.
    EXPECT_EQ(text->value, "");

    auto* subclass = NodeWithId<FloatSubclassNode>(loader, 7);
    ASSERT_NE(subclass, nullptr);
    // The element says 9, but the payload goes by the exact class and not by inheritance, so the
    // inherited value keeps its initial 0.
    EXPECT_EQ(subclass->value, 0.0f);
    EXPECT_NE(NodeWithId<PropertiesNode>(loader, 8), nullptr);
    auto* sceneTime = NodeWithId<SceneTimeNode>(loader, 9);
    ASSERT_NE(sceneTime, nullptr);
    // Scene Time is treated like the subclass above: its 9 is not loaded, and its value stays 0.
    EXPECT_EQ(sceneTime->value, 0.0f);
}

// Value payloads follow the change rule: an equal value is neither stored nor announced.
TEST(ValuePayloads, PostValueChangedOnlyWhenTheValueDiffers) {
    // The value nodes are declared before the watcher, so the watcher is destroyed first, while
    // the nodes its slots are connected to still exist.
    StaticValueNode<FloatType> number;
    StaticValueNode<Vec3Type> triple;
    SlotTestNode watcher;
    watcher.number.Connect(&number);
    watcher.triple.Connect(&triple);

    rapidjson::Document json;
    // The counts are running totals after each step, not changes per step. The number starts at 0,
    // so the first step announces nothing; 2 raises its count to 1; 2.0 equals the stored 2 and
    // leaves it at 1. The vector steps then repeat the pattern, with the last one sending the same
    // value again.
    const struct {
        const char* element;
        size_t numberChanges;
        size_t tripleChanges;
    } steps[] = {
        {R"({"value": 0})", 0, 0},
        {R"({"value": 2})", 1, 0},
        {R"({"value": 2.0})", 1, 0},
        {R"({"value": {"x": 0, "y": 0, "z": 0}})", 1, 0},
        {R"({"value": {"x": 0, "y": 0, "z": 1}})", 1, 1},
        {R"({"value": {"x": 0, "y": 0, "z": 1}})", 1, 1},
    };
    for (const auto& step : steps) {
        json.Parse(step.element);
        // The payload functions are called directly, without a loader. The kind of "value" selects
        // the node: a number goes to the float node, an object to the vector node. An unchanged
        // value still reports Loaded, so the status cannot tell whether anything was stored.
        if (json["value"].IsNumber())
            EXPECT_EQ(DeserializeFloatNode(json, number).status, PayloadStatus::Loaded);
        else EXPECT_EQ(DeserializeVec3Node(json, triple).status, PayloadStatus::Loaded);
        // The count is taken per slot, so a change of one node that reached the wrong slot of the
        // watcher would show up here.
        EXPECT_EQ(watcher.CountReceived(ValueChanged, &watcher.number), step.numberChanges)
            << step.element;
        EXPECT_EQ(watcher.CountReceived(ValueChanged, &watcher.triple), step.tripleChanges)
            << step.element;
    }
}

// Nodes every slot description case may connect to.
const char* const TargetElements = R"(
    {"node": "Float", "id": 10, "value": 7},
    {"node": "Texture Subclass", "id": 11},
    {"node": "Properties", "id": 12},
    {"node": "Properties", "id": 13},
    {"node": "String", "id": 14},
    {"node": "Vec3", "id": 15, "value": {"x": 1, "y": 1, "z": 1}})";

using SlotCheck = std::function<void(SlotTestNode&, const JSONDeserializer&)>;

// Loads a "Slot Test" element (id 1) with the "slots" object slots beside the
// target nodes, checks the Error logged (error, or none when null) and runs check.
void LoadSlotTest(const char* slots, const char* error, const SlotCheck& check) {
    LogCapture log;
    // The tested element stands first and its targets after it, which makes it nodes[0] in the
    // messages and makes each connection point forward in the text. The ids in TargetElements
    // start at 10, so they cannot collide with id 1.
    JSONDeserializer loader(Nodes(std::string(R"({"node": "Slot Test", "id": 1, "slots": )") +
                                  slots + "}," + TargetElements)
                                .c_str());
    auto* node = NodeWithId<SlotTestNode>(loader, 1);
    // A failed ASSERT leaves this helper but not the calling test, so check does not run on a null
    // node.
    ASSERT_NE(node, nullptr);
    // The case supplies the message from the slot's quoted name onwards; the part that names the
    // element is the same for all cases and is added here. OneErrorContaining also fails when the
    // bad slot brings a second error with it.
    if (error)
        EXPECT_TRUE(OneErrorContaining(log, {std::string("nodes[0] (id 1), slot ") + error}));
    else EXPECT_EQ(log.CountAt(Error), 0u);
    check(*node, loader);
}

// A description that must load without any Error, with the check of its effect on the slot. The
// check also receives the loader, so that it can look up the expected source nodes by id.
struct SlotCase {
    // Becomes part of the test's name, so it must be unique within the suite and consist of
    // letters, digits and underscores, as GoogleTest requires.
    const char* name;
    const char* slots;  // the "slots" object of a "Slot Test" element
    SlotCheck check;
};

class SlotDescriptions : public testing::TestWithParam<SlotCase> {};

TEST_P(SlotDescriptions, ApplyToTheSlotOfThatName) {
    LoadSlotTest(GetParam().slots, nullptr, GetParam().check);
}

// Three forms of description are covered. Float and vector slots take an object with "default" and
// an optional "id"; the string slot takes "default" alone; the other slots take a bare node id or
// an array of ids. The keys are the slots' names, spaces included, as in "Derived Text".
INSTANTIATE_TEST_SUITE_P(
    Kinds, SlotDescriptions,
    testing::Values(
        SlotCase{"FloatDefault", R"({"Number": {"default": 2.5}})",
                 [](SlotTestNode& n, const JSONDeserializer&) {
                     EXPECT_EQ(n.number.Default(), 2.5f);
                     // With no "id" given the slot stays unconnected and its value is the default.
                     EXPECT_TRUE(n.number.UsesDefault());
                 }},
        SlotCase{"Vec2Default", R"({"Pair": {"default": {"x": 1, "y": -2}}})",
                 [](SlotTestNode& n, const JSONDeserializer&) {
                     EXPECT_EQ(n.pair.Value(), Vec2(1, -2));
                 }},
        SlotCase{"Vec3Default", R"({"Triple": {"default": {"x": 1, "y": 2, "z": 3}}})",
                 [](SlotTestNode& n, const JSONDeserializer&) {
                     EXPECT_EQ(n.triple.Value(), Vec3(1, 2, 3));
                 }},
        SlotCase{"Vec4Default", R"({"Quad": {"default": {"x": 1, "y": 2, "z": 3, "w": 4}}})",
                 [](SlotTestNode& n, const JSONDeserializer&) {
                     EXPECT_EQ(n.quad.Value(), Vec4(1, 2, 3, 4));
                 }},
        SlotCase{"StringDefaultIgnoresId", R"({"Text": {"default": "hello", "id": 14}})",
                 [](SlotTestNode& n, const JSONDeserializer&) {
                     EXPECT_EQ(n.text.Value(), "hello");
                     // Node 14 is a String node, yet "id" has no effect on this kind of slot: it
                     // stays on its default, and nothing is logged.
                     EXPECT_TRUE(n.text.UsesDefault());
                 }},
        SlotCase{"FloatDefaultThenConnection", R"({"Number": {"default": 2, "id": 10}})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     // The default is set even though the connection hides it. While connected the
                     // slot reads 7 from node 10, and once disconnected it falls back to the 2
                     // from the document. Dropping the default whenever an id is present would
                     // lose that 2.
                     EXPECT_EQ(n.number.Source(), loader.nodesById.at(10));
                     EXPECT_EQ(n.number.Value(), 7.0f);
                     EXPECT_EQ(n.number.Default(), 2.0f);
                     n.number.Connect(nullptr);
                     EXPECT_EQ(n.number.Value(), 2.0f);
                 }},
        SlotCase{"ValueSlotIdIsTruncated", R"({"Number": {"default": 0, "id": 10.9}})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     // In the object form the id may be any number that fits 32 bits, and its
                     // fraction is cut off: 10.9 means node 10. The bare id form is stricter and
                     // refuses 10.5, as the broken cases further down show.
                     EXPECT_EQ(n.number.Source(), loader.nodesById.at(10));
                 }},
        SlotCase{"Vec3DefaultThenConnection",
                 R"({"Triple": {"default": {"x": 0, "y": 0, "z": 2}, "id": 15}})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     EXPECT_EQ(n.triple.Source(), loader.nodesById.at(15));
                     EXPECT_EQ(n.triple.Default(), Vec3(0, 0, 2));
                 }},
        SlotCase{"DerivedFloatSlotTakesADefaultAndId", R"({"Derived": {"default": 3, "id": 10}})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     // A slot class derived from the float slot still takes the object form,
                     // unlike the derived string slot in the next case.
                     EXPECT_EQ(n.derived.Default(), 3.0f);
                     EXPECT_EQ(n.derived.Source(), loader.nodesById.at(10));
                 }},
        SlotCase{"DerivedStringSlotIsAReference", R"({"Derived Text": 14})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     // Here the bare id connects, although the plain string slot takes an object
                     // and ignores its id. The two string slots therefore need different
                     // descriptions.
                     EXPECT_EQ(n.derivedText.Source(), loader.nodesById.at(14));
                 }},
        SlotCase{"TextureSlotIsAReference", R"({"Texture": 11})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     EXPECT_EQ(n.texture.Source(), loader.nodesById.at(11));
                 }},
        SlotCase{"TypedSlotById", R"({"Single": 12})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     EXPECT_EQ(n.single.Get(), loader.nodesById.at(12));
                 }},
        SlotCase{"SingleSlotKeepsTheLastOfAnArray", R"({"Single": [12, 13]})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     // The ids are connected one after another, and a single slot lets go of its
                     // earlier source when it gets a new one, so 13 replaces 12.
                     EXPECT_EQ(n.single.Get(), loader.nodesById.at(13));
                 }},
        SlotCase{"MultiSlotInArrayOrder", R"({"Many": [14, 10, 12]})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     // The ids are deliberately out of numeric order: the sources must follow the
                     // array, not the ids or the order of the elements in the document.
                     EXPECT_EQ(n.many.Sources(),
                               (std::vector<Node*>{loader.nodesById.at(14), loader.nodesById.at(10),
                                                   loader.nodesById.at(12)}));
                 }},
        SlotCase{"MultiSlotBySingleId", R"({"Many": 11})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     EXPECT_EQ(n.many.Sources(), std::vector<Node*>{loader.nodesById.at(11)});
                 }},
        SlotCase{"EmptyArrayConnectsNothing", R"({"Many": [], "Single": []})",
                 [](SlotTestNode& n, const JSONDeserializer&) {
                     // An empty array is a valid description, not a missing one, so no Error is
                     // expected either.
                     EXPECT_EQ(n.many.Count(), 0u);
                     EXPECT_EQ(n.single.Get(), nullptr);
                 }},
        // Refused connections are silently not made.
        SlotCase{"RefusedConnectionsAreNotMade",
                 R"({"Single": 10, "Many": [10, 10], "Number": {"default": 1, "id": 15}})",
                 [](SlotTestNode& n, const JSONDeserializer& loader) {
                     // All three targets exist, but the slots turn them down: Single does not take
                     // the Float node 10, Many does not take node 10 a second time, and Number
                     // does not take the Vec3 node 15. Number still gets its default of 1. An id
                     // that no node has is a different case and is reported.
                     EXPECT_EQ(n.single.Get(), nullptr);
                     EXPECT_EQ(n.many.Sources(), std::vector<Node*>{loader.nodesById.at(10)});
                     EXPECT_TRUE(n.number.UsesDefault());
                     EXPECT_EQ(n.number.Value(), 1.0f);
                 }},
        SlotCase{
            "RepeatedKeyAppliesBothInOrder",
            R"({"Number": {"default": 1}, "Many": [10], "Number": {"default": 2}, "Many": [12]})",
            [](SlotTestNode& n, const JSONDeserializer& loader) {
                // Both members with the same key are applied in text order. For a default the
                // later one wins, so 2 replaces 1, while for a multi slot the second array adds to
                // the first and gives 10, then 12.
                EXPECT_EQ(n.number.Default(), 2.0f);
                EXPECT_EQ(n.many.Sources(),
                          (std::vector<Node*>{loader.nodesById.at(10), loader.nodesById.at(12)}));
            }}),
    [](const testing::TestParamInfo<SlotCase>& info) { return std::string(info.param.name); });

// References run forward from Document to Properties and Graph, and from Graph to Float. They can
// be resolved only because all nodes exist before the first slot is connected.
TEST(JSONDeserializer, ConnectsToNodesListedLater) {
    LogCapture log;
    JSONDeserializer loader(Nodes(R"(
        {"node": "Document", "id": 1, "slots": {"properties": 2, "graphs": [3]}},
        {"node": "Properties", "id": 2},
        {"node": "Graph", "id": 3, "slots": {"nodes": [4, 2]}},
        {"node": "Float", "id": 4, "value": 1})")
                                .c_str());
    EXPECT_EQ(log.CountAt(Error), 0u);
    ASSERT_NE(loader.document, nullptr);
    EXPECT_EQ(loader.document->properties.Get(), loader.nodesById.at(2));
    EXPECT_EQ(loader.document->graphs.GetAt(0), loader.nodesById.at(3));
    EXPECT_EQ(loader.document->graphs.GetAt(0)->nodes.Sources(),
              (std::vector<Node*>{loader.nodesById.at(4), loader.nodesById.at(2)}));
}

// Nodes are made for both elements with id 5, but slots are resolved through nodesById, which
// holds the later one. The slots of both elements, and references from others, therefore end up at
// the second node.
TEST(JSONDeserializer, LaterElementOfAnIdTakesBothElementsSlots) {
    LogCapture log;
    JSONDeserializer loader(Nodes(R"(
        {"node": "Slot Test", "id": 5, "name": "first", "slots": {"Number": {"default": 1}, "Many": [10]}},
        {"node": "Float", "id": 10, "value": 0},
        {"node": "Slot Test", "id": 5, "name": "second", "slots": {"Pair": {"default": {"x": 2, "y": 3}}}},
        {"node": "Slot Test", "id": 6, "slots": {"Many": [5]}})")
                                .c_str());
    EXPECT_EQ(log.CountAt(Error), 0u);
    const std::vector<SlotTestNode*>& created = SlotTestNode::Created();
    // The replaced node can no longer be found by id, so it is taken from the class's own list of
    // created nodes. Counting from the end keeps nodes made by other tests out of the way: the
    // last three are "first", "second" and the node with id 6.
    ASSERT_GE(created.size(), 3u);
    SlotTestNode* first = created[created.size() - 3];
    SlotTestNode* second = created[created.size() - 2];
    ASSERT_EQ(first->GetName(), "first");
    ASSERT_EQ(second->GetName(), "second");
    EXPECT_EQ(loader.nodesById.at(5), second);

    // Number and Many come from the first element and Pair from the second, so the second node
    // carries the settings of both.
    EXPECT_EQ(second->number.Default(), 1.0f);
    EXPECT_EQ(second->pair.Default(), Vec2(2, 3));
    EXPECT_EQ(second->many.Count(), 1u);
    // The replaced node keeps its initial state, even for the slots its own element described.
    EXPECT_EQ(first->number.Default(), 0.0f);
    EXPECT_EQ(first->many.Count(), 0u);
    EXPECT_EQ(NodeWithId<SlotTestNode>(loader, 6)->many.Sources(), std::vector<Node*>{second});
}

// Slot names are matched exactly. A different case, a trailing space or a missing last letter each
// make an unknown key, and Hidden is refused although the node has a slot member of that name. The
// valid Number comes last to show that five refusals do not stop the rest.
TEST(JSONDeserializer, KeysThatNameNoInputSlotAreReportedAndSkipped) {
    LogCapture log;
    JSONDeserializer loader(Nodes(R"({"node": "Slot Test", "id": 1, "slots": {
        "Nope": {"default": 1}, "Hidden": {"default": 1}, "number": {"default": 1},
        "Number ": {"default": 1}, "Numbe": {"default": 1}, "Number": {"default": 4}}})")
                                .c_str());
    auto* node = NodeWithId<SlotTestNode>(loader, 1);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->number.Default(), 4.0f);
    EXPECT_EQ(node->hidden.Default(), 0.0f);
    const std::vector<std::string> errors = log.At(Error);
    const char* keys[] = {"Nope", "Hidden", "number", "Number ", "Numbe"};
    // Line and column count from 1, and the column is that of the key's opening quote: eight
    // spaces put "Nope" at 2:9. These places depend on the layout of the text above, so
    // re-indenting it or moving a key changes them.
    const char* places[] = {"document:2:9", "document:2:33", "document:2:59", "document:3:9",
                            "document:3:36"};
    ASSERT_EQ(errors.size(), std::size(keys));
    for (size_t i = 0; i < errors.size(); ++i) {
        EXPECT_EQ(errors[i].find("[JSONDeserializer::ConnectSlots():"), 0u) << errors[i];
        // The message ends its first line; the line after it says where the key stands.
        const std::string message = errors[i].substr(0, errors[i].find('\n'));
        // Matching at the end of the line proves that the key is printed whole with nothing after
        // it, which matters for "Number " with its trailing space.
        const std::string tail = std::string("]: No such slot: ") + keys[i];
        EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
        // For the first key the remainder is a line break followed by document:2:9: nodes[0] (id
        // 1), "slots.Nope".
        EXPECT_EQ(errors[i].substr(message.size()),
                  std::string("\n") + places[i] + ": nodes[0] (id 1), \"slots." + keys[i] + "\"")
            << errors[i];
    }
}

// Broken documents: the message finds the fault and nothing is loaded.
struct BrokenDocumentCase {
    const char* text;
    // A fragment to be found in the logged message, not the whole of it.
    const char* message;
};

class BrokenDocuments : public testing::TestWithParam<BrokenDocumentCase> {};

TEST_P(BrokenDocuments, AreReportedAndLoadNothing) {
    LogCapture log;
    EXPECT_EQ(LoadDocument(GetParam().text), nullptr);
    // One message in total, not merely one Error: the text is refused before "Loading nodes..."
    // would be logged.
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].level, Error);
    EXPECT_NE(log.Messages()[0].text.find(GetParam().message), std::string::npos)
        << log.Messages()[0].text;
}

// Byte offsets count from 0 and point at the character where parsing stopped. In the second case
// the opening bracket is byte 10, so the stray brace is byte 11. Comments and trailing commas are
// refused like any other syntax error. The last four cases are valid JSON of the wrong shape;
// "Nodes" shows that the key is case-sensitive.
INSTANTIATE_TEST_SUITE_P(
    Loader, BrokenDocuments,
    testing::Values(
        BrokenDocumentCase{"", "Document is not valid JSON: The document is empty. (at byte 0)"},
        BrokenDocumentCase{R"({"nodes": [}})",
                           "Document is not valid JSON: Invalid value. (at byte 11)"},
        BrokenDocumentCase{R"({"nodes": [] /* note */})",
                           "Document is not valid JSON: Missing a comma or '}' after an object "
                           "member. (at byte 13)"},
        BrokenDocumentCase{R"({"nodes": []} {})",
                           "Document is not valid JSON: The document root must not be followed by "
                           "other values. (at byte 14)"},
        BrokenDocumentCase{
            R"({"nodes": [{"node": "Document", "id": 1,}]})",
            "Document is not valid JSON: Missing a name for object member. (at byte 40)"},
        BrokenDocumentCase{"[]", "Document root is not an object with a \"nodes\" array"},
        BrokenDocumentCase{"{}", "Document root is not an object with a \"nodes\" array"},
        BrokenDocumentCase{R"({"nodes": {"node": "Document", "id": 1}})",
                           "Document root is not an object with a \"nodes\" array"},
        BrokenDocumentCase{R"({"Nodes": []})",
                           "Document root is not an object with a \"nodes\" array"}));

// A null text gives an Error and a null answer, like a broken document, and must not reach the
// parser as a pointer to read from.
TEST(LoadDocument, NullTextIsReported) {
    LogCapture log;
    EXPECT_EQ(LoadDocument(nullptr), nullptr);
    EXPECT_EQ(log.CountAt(Error), 1u);
}

// One broken element among good ones: it is reported by index (and id when
// known) and key, and skipped; everything else loads.
struct BrokenElementCase {
    // Placed between two good elements, so it is nodes[1] in the messages. Where it has a usable
    // id, that id is 5, which the first element refers to.
    const char* element;
    const char* message;
};

class BrokenElements : public testing::TestWithParam<BrokenElementCase> {};

TEST_P(BrokenElements, AreReportedSkippedAndTheRestLoads) {
    LogCapture log;
    JSONDeserializer loader(
        Nodes(std::string(R"({"node": "Slot Test", "id": 1, "slots": {"Many": [5, 2]}},)") +
              GetParam().element + R"(, {"node": "Document", "id": 2})")
            .c_str());
    ASSERT_NE(loader.document, nullptr);
    auto* good = NodeWithId<SlotTestNode>(loader, 1);
    ASSERT_NE(good, nullptr);
    // Many asks for [5, 2]. Id 5 is missing because its element was skipped, and the connection to
    // 2 is made all the same.
    EXPECT_EQ(good->many.Sources(), std::vector<Node*>{loader.document});
    EXPECT_EQ(loader.nodesById.count(5), 0u);
    EXPECT_EQ(loader.nodesById.size(), 2u);

    const std::vector<std::string> errors = log.At(Error);
    // The errors come in the order of the passes: first the skipped element, then the connection
    // that finds no node 5.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find(GetParam().message), std::string::npos) << errors[0];
    // The connection to the skipped id is refused with its own message.
    EXPECT_NE(errors[1].find("nodes[0] (id 1), slot \"Many\": no node has id 5; not connected"),
              std::string::npos)
        << errors[1];
}

// The id is read before the class, so a bad "node" can be reported with (id 5) while a bad "id"
// has just the index. An id must be written as an integer: 5.0 is refused. 4294967301 is 2^32 + 5
// and would turn into a valid-looking 5 if it were cut to 32 bits. A Float without "value" is
// skipped, not given a 0.
INSTANTIATE_TEST_SUITE_P(
    Loader, BrokenElements,
    testing::Values(
        BrokenElementCase{"7", "nodes[1] is not an object; element skipped"},
        BrokenElementCase{R"(["Float", 5])", "nodes[1] is not an object; element skipped"},
        BrokenElementCase{R"({"node": "Float", "value": 1})",
                          "nodes[1]: \"id\" is missing or not a 32-bit integer; element skipped"},
        BrokenElementCase{R"({"node": "Float", "id": "5", "value": 1})",
                          "nodes[1]: \"id\" is missing or not a 32-bit integer"},
        BrokenElementCase{R"({"node": "Float", "id": 5.0, "value": 1})",
                          "nodes[1]: \"id\" is missing or not a 32-bit integer"},
        BrokenElementCase{R"({"node": "Float", "id": 4294967301, "value": 1})",
                          "nodes[1]: \"id\" is missing or not a 32-bit integer"},
        BrokenElementCase{R"({"id": 5, "value": 1})",
                          "nodes[1] (id 5): \"node\" is missing or not a string; element skipped"},
        BrokenElementCase{R"({"node": ["Float"], "id": 5})",
                          "nodes[1] (id 5): \"node\" is missing or not a string"},
        BrokenElementCase{
            R"({"node": "Flaot", "id": 5})",
            "nodes[1] (id 5): \"node\" names no node class: \"Flaot\"; element skipped"},
        BrokenElementCase{R"({"node": "float", "id": 5})",
                          "nodes[1] (id 5): \"node\" names no node class: \"float\""},
        BrokenElementCase{R"({"node": "Float", "id": 5})",
                          "nodes[1] (id 5) (\"Float\"): \"value\" is missing or not a number; "
                          "element skipped"},
        BrokenElementCase{R"({"node": "Float", "id": 5, "value": "1"})",
                          "nodes[1] (id 5) (\"Float\"): \"value\" is missing or not a number"},
        BrokenElementCase{R"({"node": "Vec3", "id": 5, "value": {"x": 1, "y": 2}})",
                          "nodes[1] (id 5) (\"Vec3\"): \"value\" is missing or not an object of "
                          "numbers x, y, z; element skipped"},
        BrokenElementCase{R"({"node": "Vec4", "id": 5, "value": [1, 2, 3, 4]})",
                          "nodes[1] (id 5) (\"Vec4\"): \"value\" is missing or not an object of "
                          "numbers x, y, z, w"}));

// Class names repeat through a document: each element still gets its own class,
// and each unknown name is reported every time it comes.
TEST(JSONDeserializer, RepeatedClassNamesResolveEveryTime) {
    // The names are chosen to be confused: "Float Subclass" begins with "Float", and "Floa" is the
    // beginning of it. A lookup that compared prefixes, or remembered a previous result under the
    // wrong name, would fail here.
    LogCapture log;
    JSONDeserializer loader(Nodes(R"(
        {"node": "Float", "id": 1, "value": 1}, {"node": "Flaot", "id": 2},
        {"node": "Vec3", "id": 3, "value": {"x": 1, "y": 2, "z": 3}},
        {"node": "Float Subclass", "id": 4}, {"node": "Float", "id": 5, "value": 2},
        {"node": "Flaot", "id": 6}, {"node": "Floa", "id": 7},
        {"node": "Float Subclass", "id": 8}, {"node": "Vec3", "id": 9, "value": {"x": 0, "y": 0, "z": 0}})")
                                .c_str());
    using Float = StaticValueNode<FloatType>;
    for (int32_t id : {1, 5}) {
        ASSERT_NE(NodeWithId<Float>(loader, id), nullptr) << id;
        // NodeWithId would also accept a FloatSubclassNode as a Float, so the exact type is
        // compared too.
        EXPECT_EQ(typeid(*loader.nodesById.at(id)), typeid(Float)) << id;
    }
    for (int32_t id : {4, 8}) EXPECT_NE(NodeWithId<FloatSubclassNode>(loader, id), nullptr) << id;
    for (int32_t id : {3, 9}) EXPECT_NE(NodeWithId<StaticValueNode<Vec3Type>>(loader, id), nullptr);
    // Nine elements less the three with unknown names.
    EXPECT_EQ(loader.nodesById.size(), 6u);
    const std::vector<std::string> errors = log.At(Error);
    // "Flaot" is reported for both of its elements, each with its own index and id, so a repeated
    // mistake is not swallowed after the first report.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("nodes[1] (id 2): \"node\" names no node class: \"Flaot\""),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("nodes[5] (id 6): \"node\" names no node class: \"Flaot\""),
              std::string::npos)
        << errors[1];
    EXPECT_NE(errors[2].find("nodes[6] (id 7): \"node\" names no node class: \"Floa\""),
              std::string::npos)
        << errors[2];
}

// The second element has a null "value" and is skipped. It must not take over id 5 before its
// payload has been accepted, or the good node would be lost and the slot left without its source.
TEST(JSONDeserializer, SkippedElementLeavesAnEarlierNodeOfItsIdInPlace) {
    LogCapture log;
    JSONDeserializer loader(Nodes(R"(
        {"node": "Float", "id": 5, "value": 3, "slots": {}},
        {"node": "Float", "id": 5, "value": null, "slots": {"Nope": 1}},
        {"node": "Slot Test", "id": 1, "slots": {"Number": {"default": 0, "id": 5}}})")
                                .c_str());
    auto* kept = NodeWithId<StaticValueNode<FloatType>>(loader, 5);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->value, 3.0f);
    EXPECT_EQ(NodeWithId<SlotTestNode>(loader, 1)->number.Source(), kept);
    // The skipped element's slots are not applied either: no "No such slot".
    EXPECT_TRUE(OneErrorContaining(log, {"nodes[1] (id 5) (\"Float\"): \"value\""}));
}

// Unlike a bad "id", "node" or "value", a fault in "name", "position" or "slots" does not cost the
// node: it is loaded, and the faulty key alone is dropped.
TEST(JSONDeserializer, MistypedOptionalKeysAreReportedAndIgnored) {
    LogCapture log;
    JSONDeserializer loader(Nodes(R"(
        {"node": "Float", "id": 1, "value": 1, "name": 5, "position": {"x": 1}},
        {"node": "Float", "id": 2, "value": 2, "name": "two", "position": "here", "slots": [1]})")
                                .c_str());
    auto* one = NodeWithId<StaticValueNode<FloatType>>(loader, 1);
    auto* two = NodeWithId<StaticValueNode<FloatType>>(loader, 2);
    ASSERT_TRUE(one && two);
    EXPECT_EQ(one->value, 1.0f);
    // The number 5 is not converted to text; the name stays empty. The position of the same
    // element lacks "y" and is refused as a whole, not taken with x alone.
    EXPECT_EQ(one->GetName(), "");
    EXPECT_EQ(two->GetName(), "two");
    EXPECT_EQ(two->GetPosition(), Vec2(0, 0));
    const std::vector<std::string> errors = log.At(Error);
    // The expected order follows the loading: name and position faults element by element during
    // the node pass, then the slots fault.
    const char* expected[] = {
        "nodes[0] (id 1): \"name\" is not a string; name ignored",
        "nodes[0] (id 1): \"position\" is not an object of numbers x, y; position ignored",
        "nodes[1] (id 2): \"position\" is not an object of numbers x, y; position ignored",
        "nodes[1] (id 2): \"slots\" is not an object; slots skipped",
    };
    ASSERT_EQ(errors.size(), std::size(expected));
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_NE(errors[i].find(expected[i]), std::string::npos) << errors[i];
}

// A slot member of the wrong shape: reported, that member skipped, the next applied.
struct BrokenSlotCase {
    const char* slots;
    // Starts with the quoted slot name, because LoadSlotTest puts the element's part of the
    // message in front of it.
    const char* message;
    SlotCheck check;
};

class BrokenSlotDescriptions : public testing::TestWithParam<BrokenSlotCase> {};

TEST_P(BrokenSlotDescriptions, AreReportedAndSkipped) {
    LoadSlotTest(GetParam().slots, GetParam().message, GetParam().check);
}

// Some cases using this check carry a valid default of 1 beside a bad "id". That Default() is
// still 0 shows that the whole description is checked before any part of it is applied.
void NumberUntouched(SlotTestNode& n, const JSONDeserializer&) {
    EXPECT_EQ(n.number.Default(), 0.0f);
    EXPECT_TRUE(n.number.UsesDefault());
}

// A wrong shape and an unknown id are treated differently. A wrong shape drops the whole member:
// [10, "11"] connects nothing, not even 10. An id without a node drops just that connection: [10,
// 999, 11] still connects 10 and 11. For value slots 1e12 counts as a wrong shape, as it lies
// beyond the 32-bit maximum of 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Loader, BrokenSlotDescriptions,
    testing::Values(
        BrokenSlotCase{R"({"Number": 5})",
                       "\"Number\": not an object with \"default\"; slot skipped", NumberUntouched},
        BrokenSlotCase{R"({"Number": {"id": 10}})",
                       "\"Number\": \"default\" is missing or not a number; slot skipped",
                       NumberUntouched},
        BrokenSlotCase{R"({"Number": {"default": "1", "id": 10}})",
                       "\"Number\": \"default\" is missing or not a number", NumberUntouched},
        BrokenSlotCase{
            R"({"Number": {"default": 1, "id": "10"}})",
            "\"Number\": \"id\" is not a number that fits a 32-bit integer; slot skipped",
            NumberUntouched},
        BrokenSlotCase{R"({"Number": {"default": 1, "id": 1e12}})",
                       "\"Number\": \"id\" is not a number that fits a 32-bit integer",
                       NumberUntouched},
        BrokenSlotCase{R"({"Pair": {"default": {"x": 1}}, "Number": {"default": 3}})",
                       "\"Pair\": \"default\" is missing or not an object of numbers x, y",
                       [](SlotTestNode& n, const JSONDeserializer&) {
                           EXPECT_EQ(n.pair.Default(), Vec2());
                           // Number follows the broken Pair in the same object and must still be
                           // applied.
                           EXPECT_EQ(n.number.Default(), 3.0f);
                       }},
        BrokenSlotCase{
            R"({"Quad": {"default": {"x": 1, "y": 2, "z": 3}}})",
            "\"Quad\": \"default\" is missing or not an object of numbers x, y, z, w",
            [](SlotTestNode& n, const JSONDeserializer&) { EXPECT_EQ(n.quad.Default(), Vec4()); }},
        BrokenSlotCase{
            R"({"Text": {"default": 1}})", "\"Text\": \"default\" is missing or not a string",
            [](SlotTestNode& n, const JSONDeserializer&) { EXPECT_EQ(n.text.Default(), ""); }},
        BrokenSlotCase{
            R"({"Text": "hello"})", "\"Text\": not an object with \"default\"",
            [](SlotTestNode& n, const JSONDeserializer&) { EXPECT_EQ(n.text.Default(), ""); }},
        BrokenSlotCase{
            R"({"Many": "10"})",
            "\"Many\": not a node id or an array of node ids (32-bit integers); slot skipped",
            [](SlotTestNode& n, const JSONDeserializer&) { EXPECT_EQ(n.many.Count(), 0u); }},
        BrokenSlotCase{
            R"({"Many": [10, "11"]})", "\"Many\": not a node id or an array of node ids",
            [](SlotTestNode& n, const JSONDeserializer&) { EXPECT_EQ(n.many.Count(), 0u); }},
        BrokenSlotCase{
            R"({"Many": 10.5})", "\"Many\": not a node id or an array of node ids",
            [](SlotTestNode& n, const JSONDeserializer&) { EXPECT_EQ(n.many.Count(), 0u); }},
        BrokenSlotCase{
            R"({"Many": {"default": 10}})", "\"Many\": not a node id or an array of node ids",
            [](SlotTestNode& n, const JSONDeserializer&) { EXPECT_EQ(n.many.Count(), 0u); }},
        // A connection to an id that no node bears: reported, not made; the rest is.
        BrokenSlotCase{R"({"Number": {"default": 1, "id": 999}})",
                       "\"Number\": no node has id 999; not connected",
                       [](SlotTestNode& n, const JSONDeserializer&) {
                           // The description is well formed, so its default is applied even though
                           // node 999 does not exist; the slot simply stays unconnected.
                           EXPECT_EQ(n.number.Default(), 1.0f);
                           EXPECT_TRUE(n.number.UsesDefault());
                       }},
        BrokenSlotCase{R"({"Many": [10, 999, 11]})", "\"Many\": no node has id 999; not connected",
                       [](SlotTestNode& n, const JSONDeserializer& loader) {
                           // The missing id leaves no gap or null entry between the two sources.
                           EXPECT_EQ(n.many.Sources(),
                                     (std::vector<Node*>{loader.nodesById.at(10),
                                                         loader.nodesById.at(11)}));
                       }},
        BrokenSlotCase{
            R"({"Single": -3})", "\"Single\": no node has id -3; not connected",
            [](SlotTestNode& n, const JSONDeserializer&) { EXPECT_EQ(n.single.Get(), nullptr); }}));

}  // namespace
