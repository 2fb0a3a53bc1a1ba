#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "graph/MessageQueue.h"
#include "graph/ProbeNode.h"
#include "support/LogCapture.h"

namespace {

// A node that lists other nodes of any class, as a graph does.
class Lister : public ProbeNode {
public:
    Lister() : nodes(AnyType, this, TestSlotName("nodes"), true, true, true, true) {
        received.clear();
    }
    Slot nodes;
};

TEST(StructureChangeHold, StructureNewsWaitsForTheReleaseOtherNewsDoesNot) {
    Lister top, middle, bottom;
    top.nodes.Connect(&middle);
    middle.nodes.Connect(&bottom);
    top.received.clear();
    middle.received.clear();
    ProbeNode leaf;
    {
        StructureChangeHold hold;
        bottom.nodes.Connect(&leaf);
        EXPECT_EQ(bottom.CountOf(ConnectionChanged), 1u);
        EXPECT_EQ(bottom.CountOf(StructureChanged), 0u);
        EXPECT_EQ(top.CountOf(StructureChanged), 0u);
        EXPECT_EQ(MessageQueue::Instance().PendingCount(), 1u);
    }
    EXPECT_EQ(bottom.CountOf(StructureChanged), 1u);
    EXPECT_EQ(middle.CountOf(StructureChanged), 1u);
    EXPECT_EQ(top.CountOf(StructureChanged), 1u);
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
}

// Every node above a change hears of it after the change, yet each passes the
// news on once: a chain connected from its head down costs a walk, not one per link.
TEST(StructureChangeHold, AChainConnectedHeadFirstIsWalkedOnce) {
    const int length = 2000;
    std::vector<std::unique_ptr<Lister>> chain;
    for (int i = 0; i < length; ++i) chain.push_back(std::make_unique<Lister>());
    {
        StructureChangeHold hold;
        for (int i = 0; i + 1 < length; ++i) chain[i]->nodes.Connect(chain[i + 1].get());
    }
    for (int i = 0; i < length; ++i) {
        size_t heard = chain[i]->CountOf(StructureChanged);
        // Its own connection's news and, from below, its dependency's.
        EXPECT_GE(heard, i + 1 < length ? 1u : 0u) << i;
        EXPECT_LE(heard, 2u) << i;
    }
    // The nodes go head first: no dependent is left to tell.
    for (auto& node : chain) node.reset();
}

TEST(StructureChangeHold, HoldsNestAndOnlyTheLastReleaseDelivers) {
    Lister top, bottom;
    top.nodes.Connect(&bottom);
    top.received.clear();
    ProbeNode leaf;
    MessageQueue::Instance().HoldStructureChanges();
    MessageQueue::Instance().HoldStructureChanges();
    bottom.nodes.Connect(&leaf);
    MessageQueue::Instance().ReleaseStructureChanges();
    EXPECT_EQ(top.CountOf(StructureChanged), 0u);
    MessageQueue::Instance().ReleaseStructureChanges();
    EXPECT_EQ(top.CountOf(StructureChanged), 1u);
    // An unmatched release changes nothing.
    MessageQueue::Instance().ReleaseStructureChanges();
    bottom.nodes.Disconnect(&leaf);
    EXPECT_EQ(top.CountOf(StructureChanged), 2u);
}

TEST(StructureChangeHold, ACycleMadeDuringAHoldIsReportedOnRelease) {
    Lister a, b;
    a.SetName("loop start");
    LogCapture log;
    {
        StructureChangeHold hold;
        b.nodes.Connect(&a);
        a.nodes.Connect(&b);
        EXPECT_EQ(log.CountAt(Error), 0u);
    }
    ASSERT_EQ(log.CountAt(Error), 1u);
    EXPECT_NE(log.At(Error)[0].find("circle"), std::string::npos) << log.At(Error)[0];
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
    EXPECT_GE(a.CountOf(StructureChanged), 1u);
    EXPECT_GE(b.CountOf(StructureChanged), 1u);
    a.nodes.DisconnectAll(false);
}

TEST(StructureChangeHold, ANodeDestroyedWhileNewsWaitsNeverHearsIt) {
    Lister survivor;
    auto doomed = std::make_unique<Lister>();
    ProbeNode leaf;
    {
        StructureChangeHold hold;
        doomed->nodes.Connect(&leaf);
        survivor.nodes.Connect(&leaf);
        EXPECT_EQ(MessageQueue::Instance().PendingCount(), 2u);
        doomed.reset();
        EXPECT_EQ(MessageQueue::Instance().PendingCount(), 1u);
    }
    EXPECT_EQ(survivor.CountOf(StructureChanged), 1u);
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
}

// A node that destroys another when it first hears of a structure change.
class Destroyer : public Lister {
public:
    void HandleMessage(const Message& message) override {
        Lister::HandleMessage(message);
        if (message.code == StructureChanged) victim.reset();
    }
    std::unique_ptr<Lister> victim;
};

TEST(StructureChangeHold, ANodeDestroyedInTheReleasingDrainNeverHearsItsWaitingNews) {
    Destroyer first;
    first.victim = std::make_unique<Lister>();
    Lister last;
    ProbeNode leaf;
    {
        StructureChangeHold hold;
        first.nodes.Connect(&leaf);
        first.victim->nodes.Connect(&leaf);
        last.nodes.Connect(&leaf);
        EXPECT_EQ(MessageQueue::Instance().PendingCount(), 3u);
    }
    // The victim's news was queued between the other two: had it stayed, the
    // sanitizer would see it delivered to a freed node.
    EXPECT_EQ(first.victim, nullptr);
    EXPECT_EQ(first.CountOf(StructureChanged), 1u);
    EXPECT_EQ(last.CountOf(StructureChanged), 1u);
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
}

// Outside a hold, news keeps going round a cycle until the queue gives up, as before.
TEST(StructureChangeHold, WithoutAHoldEveryStructureChangeIsPassedOnAtOnce) {
    Lister a, b, c;
    b.nodes.Connect(&a);
    c.nodes.Connect(&b);
    c.received.clear();
    ProbeNode first, second;
    a.nodes.Connect(&first);
    EXPECT_EQ(c.CountOf(StructureChanged), 1u);
    a.nodes.Connect(&second);
    EXPECT_EQ(c.CountOf(StructureChanged), 2u);
}

}  // namespace
