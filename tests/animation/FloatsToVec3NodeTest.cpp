/*
 * Checks the node that packs three float inputs into one vector. Changes to its inputs mark it
 * stale and travel on to its reader as messages, while the vector is built at the next GetValue().
 * An input without a connection supplies its default.
 */
#include <gtest/gtest.h>

#include <functional>

#include "support/SinkNode.h"
#include "animation/FloatsToVec3Node.h"

namespace {

TEST(FloatsToVec3Node, CombinesItsInputsOrDefaults) {
    FloatsToVec3Node combine;
    EXPECT_EQ(*combine.GetValue(), Vec3(0, 0, 0));

    StaticValueNode<FloatType> height;
    height.SetValue(2.5f);
    ASSERT_TRUE(combine.x.Connect(&height));
    combine.z.SetDefault(1.0f);
    EXPECT_EQ(*combine.GetValue(), Vec3(2.5f, 0, 1));

    // Back on its default, X reads 0 again.
    combine.x.Connect(nullptr);
    EXPECT_EQ(*combine.GetValue(), Vec3(0, 0, 1));
}

TEST(FloatsToVec3Node, RecomputesOnlyWhenReadAfterAChange) {
    FloatsToVec3Node combine;
    StaticValueNode<FloatType> source;
    combine.y.Connect(&source);
    EXPECT_EQ(*combine.GetValue(), Vec3(0, 0, 0));
    EXPECT_TRUE(combine.operated);

    source.SetValue(4.0f);
    EXPECT_FALSE(combine.operated);
    // Read from the field, because GetValue() would compute the vector and hide the delay.
    EXPECT_EQ(combine.value, Vec3(0, 0, 0));  // nothing computed until read
    EXPECT_EQ(*combine.GetValue(), Vec3(0, 4, 0));
}

TEST(FloatsToVec3Node, PassesOnConnectionAndValueChangesOnly) {
    FloatsToVec3Node combine;
    SinkNode<Vec3Type> reader;
    reader.input.Connect(&combine);
    StaticValueNode<FloatType> source;

    struct Case {
        const char* what;
        std::function<void()> act;
        size_t expectedValueChanges;
    };
    const Case cases[] = {
        {"connect", [&] { combine.x.Connect(&source); }, 1},
        {"value", [&] { source.SetValue(7.0f); }, 1},
        {"default of an unused slot", [&] { combine.z.SetDefault(2.0f); }, 1},
        {"rename of the source", [&] { source.SetName("renamed"); }, 0},
        {"disconnect", [&] { combine.x.Connect(nullptr); }, 1},
    };
    // The rows share one node and run in order: "value" and "rename" need the connection made by
    // the first row, and "disconnect" undoes it. Nothing here reads the vector in between, yet
    // each change is still passed on, unlike in FloatSplineNode, which tells its dependents once
    // until the next read.
    for (const Case& c : cases) {
        reader.received.clear();
        c.act();
        EXPECT_EQ(reader.CountOf(ValueChanged), c.expectedValueChanges) << c.what;
        // Passed on whether or not the node had operated since.
        EXPECT_FALSE(combine.operated && c.expectedValueChanges) << c.what;
    }
}

}  // namespace
