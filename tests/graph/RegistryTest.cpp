/*
 * Looks node classes up by display name in the shared registry, creates nodes from them and
 * compares type and input slots with a table of expected values. A name the registry does not know
 * gives null. The later tests build graph, properties and document nodes directly and connect
 * them, checking refused duplicates, default values, readiness and the order in which a walk
 * collects them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "graph/Document.h"
#include "graph/NodeClass.h"
#include "graph/ProbeNode.h"

namespace {

// An unknown name yields an empty pointer instead of a call through null, so the caller's
// assertion can report it.
std::unique_ptr<Node> Create(const char* name) {
    NodeClass* nodeClass = NodeClassRegistry::Instance().Find(name);
    return std::unique_ptr<Node>(nodeClass ? nodeClass->Create() : nullptr);
}

// Names come in the order of node.inputs, so comparing the result checks slot order as well as
// spelling.
std::vector<std::string> InputNames(const Node& node) {
    std::vector<std::string> names;
    for (Slot* slot : node.inputs) names.push_back(slot->Name());
    return names;
}

struct ClassCase {
    const char* name;
    int32_t type;
    std::vector<std::string> inputs;
};

class RegisteredClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(RegisteredClass, CreatesANodeOfItsTypeWithItsSlots) {
    const ClassCase& expected = GetParam();
    std::unique_ptr<Node> node = Create(expected.name);
    ASSERT_NE(node, nullptr) << expected.name;
    EXPECT_EQ(node->type, expected.type);
    EXPECT_EQ(InputNames(*node), expected.inputs);
    // Find cannot give null here: Create found the same name above, or the ASSERT ended the test.
    EXPECT_EQ(NodeClassRegistry::Instance().Find(expected.name)->DisplayName(), expected.name);
}

INSTANTIATE_TEST_SUITE_P(
    CoreClasses, RegisteredClass,
    ::testing::Values(ClassCase{"Document", DocumentType, {"graphs", "movie", "properties"}},
                      ClassCase{"Graph", GraphType, {"nodes"}},
                      ClassCase{"Properties", PropertiesType, {"BPM"}},
                      ClassCase{"Float", FloatType, {}}, ClassCase{"Vec3", Vec3Type, {}},
                      ClassCase{"Vec4", Vec4Type, {}}, ClassCase{"String", StringType, {}},
                      ClassCase{"Texture", TextureType, {}}));

TEST(NodeClassRegistry, NamesAreExactAndCaseSensitive) {
    EXPECT_EQ(NodeClassRegistry::Instance().Find("graph"), nullptr);
    EXPECT_EQ(NodeClassRegistry::Instance().Find("Graph "), nullptr);
    EXPECT_EQ(NodeClassRegistry::Instance().Find(""), nullptr);
}

TEST(NodeClassRegistry, ListsEveryDisplayNameOnceInOrder) {
    const std::vector<std::string> names = NodeClassRegistry::Instance().DisplayNames();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // adjacent_find sees only neighbouring equals. It proves uniqueness because a sorted list puts
    // duplicates side by side.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end()) << "each once";
    for (const std::string& name : names)
        EXPECT_NE(NodeClassRegistry::Instance().Find(name), nullptr) << name;
    for (const char* name : {"Document", "Graph", "Properties", "Float", "Vec3", "Texture"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

TEST(NodeClassRegistry, SlotNamesShareOneDescriptor) {
    std::unique_ptr<Node> first = Create("Document");
    std::unique_ptr<Node> second = Create("Document");
    // Compares addresses, not text: both nodes must hold the same descriptor object. Index 1 is
    // movie, the second of graphs, movie, properties.
    EXPECT_EQ(first->inputs[1]->NameDescriptor().get(), second->inputs[1]->NameDescriptor().get());
    EXPECT_EQ(first->FindNamedSlot(InternSlotName("movie")), first->inputs[1]);
}

TEST(Graph, AcceptsAnyNodeOncePerNode) {
    Graph graph;
    Document document;
    ProbeNode probe;
    EXPECT_TRUE(graph.nodes.Connect(&document));
    EXPECT_TRUE(graph.nodes.Connect(&probe));
    EXPECT_FALSE(graph.nodes.Connect(&probe));
    EXPECT_EQ(graph.nodes.Count(), 2u);
    EXPECT_TRUE(graph.ready);
}

TEST(PropertiesNode, ReadsTheTempoFromDefaultOrSource) {
    PropertiesNode properties;
    EXPECT_EQ(properties.bpm.Value(), 135.0f);
    properties.bpm.SetDefault(120.0f);
    EXPECT_EQ(properties.bpm.Value(), 120.0f);
    StaticValueNode<FloatType> ninety;
    ninety.SetValue(90.0f);
    properties.bpm.Connect(&ninety);
    EXPECT_EQ(properties.bpm.Value(), 90.0f);
    properties.bpm.Disconnect(&ninety);
    // The default set above survives the connection: 120, then 90 from the source, then 120 again
    // rather than the initial 135.
    EXPECT_EQ(properties.bpm.Value(), 120.0f);
}

TEST(Document, ReadinessFollowsMovieAndPropertiesOnly) {
    Document document;
    EXPECT_TRUE(document.ready);  // typed slots post nothing when built
    Graph graph;
    document.graphs.Connect(&graph);
    EXPECT_FALSE(document.ready);  // movie and properties still empty
    PropertiesNode properties;
    document.properties.Connect(&properties);
    // The properties slot is filled now, but the empty movie slot is enough to keep the document
    // unready.
    EXPECT_FALSE(document.ready);
    EXPECT_FALSE(document.movie.Connect(&properties));  // refused by type
}

TEST(Document, CollectNodesPutsTheDocumentLast) {
    Document document;
    Graph graph;
    StaticValueNode<FloatType> a, b, c;
    graph.nodes.Connect(&a);
    graph.nodes.Connect(&b);
    graph.nodes.Connect(&c);
    document.graphs.Connect(&graph);
    std::vector<Node*> out;
    CollectNodes(&document, CollectMode::Inputs, out);
    // Each node follows what feeds it: the graph's three sources in connection order, then the
    // graph, then the document.
    EXPECT_EQ(out, (std::vector<Node*>{&a, &b, &c, &graph, &document}));
}

}  // namespace
