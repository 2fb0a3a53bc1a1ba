/*
 * Connects probe nodes to slots and checks both ends of each link: the sources a slot holds and
 * the dependents its source records. The messages the slot's owner receives are counted too, and
 * can be read straight after a call because a post outside a drain is delivered at once. Several
 * tests clear received after their setup, so that the counts cover only the step under test.
 */
#include <gtest/gtest.h>

#include "graph/ProbeNode.h"
#include "support/LogCapture.h"

namespace {

// A node with one slot of each shape, built in the test.
class Holder : public ProbeNode {
public:
    // The fourth argument is what lets multi hold several sources; the other two slots hold one
    // each.
    Holder()
        : single(DrawableType, this, TestSlotName("single"), false, true, true, true),
          multi(FloatType, this, TestSlotName("multi"), true, true, true, true),
          any(AnyType, this, TestSlotName("any"), false, true, true, true) {
        // Runs after all three slots are built, so anything posted during construction is dropped
        // and counts start at zero.
        received.clear();
    }
    Slot single;
    Slot multi;
    Slot any;
};

TEST(Slot, ConnectChecksTheSourceType) {
    Holder holder;
    ProbeNode floatNode;
    // A ProbeNode is of FloatType, so the drawable slot refuses it. A refusal must leave both ends
    // untouched and post nothing.
    EXPECT_FALSE(holder.single.Connect(&floatNode));
    EXPECT_TRUE(holder.received.empty());
    EXPECT_TRUE(floatNode.dependents.empty());

    EXPECT_TRUE(holder.any.Connect(&floatNode));
    EXPECT_EQ(holder.any.Source(), &floatNode);
    EXPECT_EQ(holder.CountOf(ConnectionChanged), 1u);
    // The message names the connected source as its sender, not the node that owns the slot.
    EXPECT_EQ(holder.received.front().sender, &floatNode);
}

TEST(Slot, SingleSlotConnectingTheSameNodeTwicePostsOnce) {
    Holder holder;
    ProbeNode source;
    EXPECT_TRUE(holder.any.Connect(&source));
    // Connecting the current source again succeeds without doing anything, whereas a multi slot
    // returns false for a node it already holds.
    EXPECT_TRUE(holder.any.Connect(&source));
    EXPECT_EQ(holder.CountOf(ConnectionChanged), 1u);
    EXPECT_EQ(source.dependents.size(), 1u);
}

TEST(Slot, SingleSlotReplacesItsSource) {
    Holder holder;
    ProbeNode first, second;
    holder.any.Connect(&first);
    holder.any.Connect(&second);
    EXPECT_TRUE(first.dependents.empty());
    ASSERT_EQ(second.dependents.size(), 1u);
    // Dependents are recorded as slots, not as the nodes that own them.
    EXPECT_EQ(second.dependents[0], &holder.any);
}

TEST(Slot, MultiSlotRefusesADuplicateAndKeepsOrder) {
    Holder holder;
    ProbeNode a, b, c;
    EXPECT_TRUE(holder.multi.Connect(&a));
    EXPECT_TRUE(holder.multi.Connect(&b));
    EXPECT_FALSE(holder.multi.Connect(&a));
    EXPECT_TRUE(holder.multi.Connect(&c));
    EXPECT_EQ(holder.multi.Sources(), (std::vector<Node*>{&a, &b, &c}));
    EXPECT_EQ(a.dependents.size(), 1u);

    holder.multi.Disconnect(&b);
    EXPECT_EQ(holder.multi.Sources(), (std::vector<Node*>{&a, &c}));
    EXPECT_TRUE(b.dependents.empty());
}

TEST(Slot, DisconnectingAnAbsentNodeFromAMultiSlotLogsAndChangesNothing) {
    Holder holder;
    ProbeNode a, stranger;
    holder.multi.Connect(&a);
    holder.received.clear();
    // Captures from here on, so the one error counted below comes from the failed Disconnect.
    LogCapture log;
    holder.multi.Disconnect(&stranger);
    ASSERT_EQ(log.CountAt(Error), 1u);
    const std::string text = log.At(Error)[0];
    // rfind from position 0 is a starts-with test. What stands between the colon and the closing
    // bracket is left unchecked.
    EXPECT_EQ(text.rfind("[Slot::Disconnect():", 0), 0u) << text;
    EXPECT_NE(text.find("]: Node was not found."), std::string::npos) << text;
    EXPECT_EQ(holder.multi.Count(), 1u);
    EXPECT_TRUE(holder.received.empty());
}

TEST(Slot, DestroyingASourceDisconnectsEveryDependentSlot) {
    Holder first, second;
    // Allocated by hand so that it can be deleted while both holders are still alive.
    auto* source = new ProbeNode();
    first.any.Connect(source);
    second.multi.Connect(source);
    first.received.clear();
    second.received.clear();
    delete source;
    EXPECT_EQ(first.any.Source(), nullptr);
    EXPECT_EQ(second.multi.Count(), 0u);
    EXPECT_EQ(first.CountOf(ConnectionChanged), 1u);
    EXPECT_EQ(second.CountOf(ConnectionChanged), 1u);
}

TEST(Slot, DestroyingASlotLeavesItsSourcesSilently) {
    ProbeNode source;
    {
        // The inner scope destroys the holder before the source, which must not be left with a
        // pointer to the dead slot.
        Holder holder;
        holder.any.Connect(&source);
        EXPECT_EQ(source.dependents.size(), 1u);
    }
    EXPECT_TRUE(source.dependents.empty());
}

// Probe nodes are floats and cannot feed a drawable slot, so this supplies a source of the right
// type.
class DrawableStandIn : public Node {
public:
    DrawableStandIn() : Node(DrawableType) {}
};

TEST(Slot, ConnectionChangeRecomputesReadiness) {
    // A typed single slot posts nothing when built: the node starts ready.
    class OneInput : public ProbeNode {
    public:
        OneInput() : input(DrawableType, this, TestSlotName("input"), false, true, true, true) {}
        Slot input;
    } node;
    EXPECT_TRUE(node.ready);

    node.input.DisconnectAll(true);  // any ConnectionChanged while empty clears ready
    EXPECT_FALSE(node.ready);
    // Evaluate does not reach Operate while the node is unready, so the count stays at 0 until the
    // slot is filled.
    node.Evaluate();
    EXPECT_EQ(node.operateCount, 0);

    DrawableStandIn drawable;
    EXPECT_TRUE(node.input.Connect(&drawable));
    EXPECT_TRUE(node.ready);
    node.Evaluate();
    EXPECT_EQ(node.operateCount, 1);
}

TEST(Slot, StructureChangeTravelsDownstream) {
    // a -> b -> c through "any" slots: connecting into a reaches c as StructureChanged.
    Holder a, b, c;
    b.any.Connect(&a);
    c.any.Connect(&b);
    // Forgets messages from building the chain, so that only the connection into a is counted.
    c.received.clear();
    ProbeNode source;
    a.any.Connect(&source);
    EXPECT_EQ(c.CountOf(StructureChanged), 1u);
}

TEST(Node, PositionIsFlooredAndNamesNotifyDependents) {
    ProbeNode node;
    node.SetPosition(3.7f, -1.2f);
    // Floored, not truncated: -1.2 becomes -2, where truncation would give -1.
    EXPECT_EQ(node.GetPosition(), Vec2(3, -2));

    Holder holder;
    holder.any.Connect(&node);
    holder.received.clear();
    node.SetName("kick");
    EXPECT_EQ(node.GetName(), "kick");
    EXPECT_EQ(holder.CountOf(NameChanged), 1u);
}

}  // namespace
