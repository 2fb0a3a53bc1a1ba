/*
 * Checks the two time sources. The global one registers with the time listeners while it exists
 * and tells its dependents when CallAll brings a different time. The scene one takes its time from
 * SetValue and ignores the listeners.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "support/SinkNode.h"
#include "animation/GlobalTimeNode.h"
#include "animation/SceneTimeNode.h"
#include "animation/TimeListeners.h"

namespace {

bool IsListening(GlobalTimeNode* node) {
    // Builds the same pair of node and function that the node registers; the address serves as a
    // key and is not followed, so asking about a destroyed node works.
    return TimeListeners::All().count(TimeListener{node, &GlobalTimeNode::OnTime}) == 1;
}

TEST(GlobalTimeNode, JoinsTheTimeListenersForItsLifetime) {
    auto node = std::make_unique<GlobalTimeNode>();
    GlobalTimeNode* address = node.get();
    EXPECT_TRUE(IsListening(address));
    EXPECT_EQ(*node->GetValue(), 0.0f);
    node.reset();
    EXPECT_FALSE(IsListening(address));
    TimeListeners::CallAll(1.0f);  // must not reach the destroyed node
}

TEST(GlobalTimeNode, TellsDependentsOnlyWhenTheTimeChanges) {
    GlobalTimeNode clock;
    SinkNode<FloatType> reader;
    reader.input.Connect(&clock);
    reader.received.clear();

    struct Frame {
        float timeInBeats;
        size_t expectedNotifications;
    };
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // The clock starts at 0, so the first frame is no change. NaN differs from everything, itself
    // included, so the second NaN counts as a change too, and so does the return to 2.
    const Frame frames[] = {{0.0f, 0}, {1.5f, 1}, {1.5f, 0}, {2.0f, 1},
                            {NaN, 1},  {NaN, 1},  {2.0f, 1}};
    for (const Frame& frame : frames) {
        reader.received.clear();
        TimeListeners::CallAll(frame.timeInBeats);
        EXPECT_EQ(reader.CountOf(ValueChanged), frame.expectedNotifications) << frame.timeInBeats;
        EXPECT_EQ(reader.received.size(), frame.expectedNotifications);
        // Guards the access to received[0], which is empty for unchanged frames.
        if (frame.expectedNotifications) {
            EXPECT_EQ(reader.received[0].sender, &clock);
            EXPECT_EQ(reader.received[0].slot, &reader.input);
        }
    }
    EXPECT_EQ(reader.input.Value(), 2.0f);
}

TEST(SceneTimeNode, IsAPlainFloatSourceWrittenFromOutside) {
    SceneTimeNode sceneTime;
    SinkNode<FloatType> reader;
    reader.input.Connect(&sceneTime);
    reader.received.clear();

    EXPECT_EQ(reader.input.Value(), 0.0f);
    sceneTime.SetValue(3.25f);
    // Writing an equal value again sends nothing, hence one message for two writes.
    sceneTime.SetValue(3.25f);
    EXPECT_EQ(reader.CountOf(ValueChanged), 1u);
    EXPECT_EQ(reader.input.Value(), 3.25f);
    // The clock does not reach a scene time node.
    TimeListeners::CallAll(9.0f);
    EXPECT_EQ(*sceneTime.GetValue(), 3.25f);
}

}  // namespace
