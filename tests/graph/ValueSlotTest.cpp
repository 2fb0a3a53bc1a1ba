/*
 * Checks where a typed slot takes its value from: a default node of its own until a node of the
 * same type is connected, and that default again once the connection ends. A holder node with a
 * float slot and a vector slot keeps the messages posted to it, and the tests compare the slots'
 * values with that record. Constructing and connecting slots also leave messages there, so tests
 * that count later ones clear the record after their setup.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "graph/ProbeNode.h"
#include "graph/ValueSlot.h"

namespace {

class ValueHolder : public ProbeNode {
public:
    // The base is constructed before the slots, so it can already record the messages they post
    // while being constructed.
    ValueHolder()
        : number(this, TestSlotName("number"), false, true, true),
          vector(this, TestSlotName("vector"), false, true, true) {}
    ValueSlot<FloatType> number;
    ValueSlot<Vec3Type> vector;
};

TEST(ValueSlot, StartsOnItsDefaultWhichPostedOneConnectionChange) {
    ValueHolder holder;
    EXPECT_EQ(holder.number.Value(), 0.0f);
    EXPECT_TRUE(holder.number.UsesDefault());
    EXPECT_EQ(holder.vector.Value(), Vec3());
    // SlotAdded and ConnectionChanged per slot, the connection from the default node.
    size_t fromNumberDefault = 0;
    // Both slots report to the same record, so the slot has to be compared as well as the code.
    for (const ReceivedMessage& m : holder.received)
        if (m.code == ConnectionChanged && m.slot == &holder.number) {
            ++fromNumberDefault;
            EXPECT_EQ(m.sender, &holder.number.DefaultNode());
        }
    EXPECT_EQ(fromNumberDefault, 1u);
    EXPECT_TRUE(holder.ready);
}

TEST(ValueSlot, SetDefaultPostsOnlyOnChange) {
    ValueHolder holder;
    holder.received.clear();
    holder.number.SetDefault(135.0f);
    EXPECT_EQ(holder.CountOf(ValueChanged), 1u);
    holder.number.SetDefault(135.0f);
    EXPECT_EQ(holder.CountOf(ValueChanged), 1u);
    EXPECT_EQ(holder.number.Value(), 135.0f);

    // The record was not cleared: one change to 135 and two NaNs make 3. NaN compares unequal even
    // to a stored NaN.
    holder.number.SetDefault(NAN);
    holder.number.SetDefault(NAN);
    EXPECT_EQ(holder.CountOf(ValueChanged), 3u);  // a NaN always counts as a change
}

TEST(ValueSlot, ConnectsOnlyNodesOfItsTypeAndFallsBackToItsDefault) {
    ValueHolder holder;
    holder.number.SetDefault(7.0f);
    StaticValueNode<Vec3Type> vec3;
    EXPECT_FALSE(holder.number.Connect(&vec3));
    EXPECT_TRUE(holder.number.UsesDefault());

    StaticValueNode<FloatType> source;
    source.SetValue(90.0f);
    EXPECT_TRUE(holder.number.Connect(&source));
    EXPECT_FALSE(holder.number.UsesDefault());
    EXPECT_EQ(holder.number.Value(), 90.0f);

    holder.number.SetDefault(8.0f);  // hidden while another node is connected
    EXPECT_EQ(holder.number.Value(), 90.0f);

    holder.received.clear();
    holder.number.Connect(nullptr);
    EXPECT_EQ(holder.CountOf(ConnectionChanged), 1u);
    EXPECT_TRUE(holder.number.UsesDefault());
    EXPECT_EQ(holder.number.Value(), 8.0f);
    EXPECT_TRUE(source.dependents.empty());
}

TEST(ValueSlot, DisconnectReturnsToTheDefault) {
    ValueHolder holder;
    StaticValueNode<FloatType> source;
    holder.number.Connect(&source);
    holder.received.clear();
    holder.number.Disconnect(&source);
    EXPECT_TRUE(holder.number.UsesDefault());
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(holder.CountOf(ConnectionChanged), 1u);
    // The message names the node that was left, not the default that takes over.
    EXPECT_EQ(holder.received[0].sender, &source);

    holder.received.clear();
    holder.number.DisconnectAll(true);  // already on the default: nothing happens
    EXPECT_TRUE(holder.received.empty());
}

TEST(ValueSlot, ValueChangesOfTheSourceReachTheOwner) {
    ValueHolder holder;
    StaticValueNode<FloatType> source;
    holder.number.Connect(&source);
    holder.received.clear();
    source.SetValue(2.0f);
    source.SetValue(2.0f);
    EXPECT_EQ(holder.CountOf(ValueChanged), 1u);
    EXPECT_EQ(holder.received.back().slot, &holder.number);
}

TEST(ValueSlot, DestroyingTheSlotOwnerReleasesItsSource) {
    StaticValueNode<FloatType> source;
    {
        ValueHolder holder;
        holder.number.Connect(&source);
    }
    EXPECT_TRUE(source.dependents.empty());
}

TEST(ValueSlot, DestroyingTheConnectedSourceBringsBackTheDefault) {
    ValueHolder holder;
    holder.number.SetDefault(4.0f);
    // On the heap, so that it can be destroyed while the holder still lives.
    auto* source = new StaticValueNode<FloatType>();
    holder.number.Connect(source);
    delete source;
    EXPECT_TRUE(holder.number.UsesDefault());
    EXPECT_EQ(holder.number.Value(), 4.0f);
}

}  // namespace
