// Documents whose "Graph" nodes form one long chain, each listing the next:
// however the elements are ordered, every connection is made and every node
// above a connection hears of it, and loading stays linear in the chain's length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/JSONDeserializer.h"
#include "graph/Graph.h"
#include "graph/NodeClass.h"
#include "support/LogCapture.h"

namespace {

// Lists nodes like a graph and records, at each StructureChanged it hears, how
// many nodes it reaches through its list.
class ReachProbe : public Node {
public:
    ReachProbe()
        : Node(GraphType), nodes(AnyType, this, InternSlotName("nodes"), true, true, true, true) {}
    void HandleMessage(const Message& message) override {
        if (message.code != StructureChanged) return;
        std::vector<Node*> reached;
        CollectNodes(this, CollectMode::Listed, reached);
        reachedAtNews.push_back(reached.size());
    }
    Slot nodes;
    std::vector<size_t> reachedAtNews;
};

REGISTER_NODE_CLASS(ReachProbe, ReachProbe, "Reach Probe");

// Element k lists id k + 1; headClass names the class of id 0. Head first
// writes id 0 first, tail first the last id first.
std::string ChainDocument(int length, bool headFirst, const char* headClass = "Graph") {
    std::string out = R"({"nodes": [)";
    for (int k = 0; k < length; ++k) {
        int id = headFirst ? k : length - 1 - k;
        if (k) out += ",\n";
        out += R"({"node": ")" + std::string(id == 0 ? headClass : "Graph") + R"(", "id": )" +
               std::to_string(id);
        if (id + 1 < length) out += R"(, "slots": {"nodes": [)" + std::to_string(id + 1) + "]}";
        out += "}";
    }
    return out + "]}";
}

// Deletes the nodes head first, so that no node outlives one that lists it.
void DeleteChain(JSONDeserializer& loader, int length) {
    for (int id = 0; id < length; ++id) delete loader.nodesById.at(id);
}

class ChainLoad : public testing::TestWithParam<bool> {};

TEST_P(ChainLoad, AHundredThousandGraphsAreLinkedInOrder) {
    const int length = 100000;
    const std::string text = ChainDocument(length, GetParam());
    LogCapture log;
    JSONDeserializer loader(text.c_str());
    EXPECT_EQ(log.CountAt(Error), 0u);
    EXPECT_EQ(log.CountAt(Warning), 0u);
    ASSERT_EQ(loader.nodesById.size(), static_cast<size_t>(length));
    int wrong = 0;
    for (int id = 0; id < length; ++id) {
        auto* graph = dynamic_cast<Graph*>(loader.nodesById.at(id));
        ASSERT_NE(graph, nullptr) << id;
        const std::vector<Node*>& listed = graph->nodes.RawSources();
        bool right = id + 1 < length
                         ? listed.size() == 1 && listed[0] == loader.nodesById.at(id + 1)
                         : listed.empty();
        // The one slot that lists it, and no other, depends on it.
        right =
            right && (id == 0 ? graph->dependents.empty()
                              : graph->dependents.size() == 1 &&
                                    graph->dependents[0]->Owner() == loader.nodesById.at(id - 1));
        right = right && graph->ready;
        wrong += !right;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
    DeleteChain(loader, length);
}

// The head hears of the structure below it after the last connection was made,
// whichever end of the chain the document lists first.
TEST_P(ChainLoad, TheHeadHearsOfTheWholeChain) {
    const int length = 1000;
    const std::string text = ChainDocument(length, GetParam(), "Reach Probe");
    JSONDeserializer loader(text.c_str());
    auto* head = dynamic_cast<ReachProbe*>(loader.nodesById.at(0));
    ASSERT_NE(head, nullptr);
    ASSERT_FALSE(head->reachedAtNews.empty());
    EXPECT_EQ(head->reachedAtNews.back(), static_cast<size_t>(length));
    DeleteChain(loader, length);
}

INSTANTIATE_TEST_SUITE_P(BothOrders, ChainLoad, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "HeadFirst" : "TailFirst";
                         });

TEST(ChainLoad, ACycleOfGraphsIsReportedOnce) {
    LogCapture log;
    JSONDeserializer loader(R"({"nodes": [
        {"node": "Graph", "id": 1, "name": "first", "slots": {"nodes": [2]}},
        {"node": "Graph", "id": 2, "name": "second", "slots": {"nodes": [1]}}]})");
    ASSERT_EQ(log.CountAt(Error), 1u);
    EXPECT_NE(log.At(Error)[0].find("circle"), std::string::npos) << log.At(Error)[0];
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
    auto* first = dynamic_cast<Graph*>(loader.nodesById.at(1));
    first->nodes.DisconnectAll(false);
    delete first;
    delete loader.nodesById.at(2);
}

}  // namespace
