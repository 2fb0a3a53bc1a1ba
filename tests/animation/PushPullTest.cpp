// The chain clock -> Floats To Vec3 -> consumer, end to end: a new time is
// pushed as messages at once, the vector is computed only when read, and once.
#include <gtest/gtest.h>

#include <vector>

#include "support/SinkNode.h"
#include "animation/FloatsToVec3Node.h"
#include "animation/GlobalTimeNode.h"
#include "animation/TimeListeners.h"

namespace {

// Logs what reaches it and counts its computations, then behaves as usual.
class TracedFloatsToVec3 : public FloatsToVec3Node {
public:
    explicit TracedFloatsToVec3(std::vector<Message>* log) : log(log) {}
    void HandleMessage(const Message& message) override {
        if (log) log->push_back(message);
        FloatsToVec3Node::HandleMessage(message);
    }
    void Operate() override {
        ++operateCount;
        FloatsToVec3Node::Operate();
    }
    std::vector<Message>* log;
    int operateCount = 0;
};

class TracedSink : public SinkNode<Vec3Type> {
public:
    explicit TracedSink(std::vector<Message>* log) : log(log) {}
    void HandleMessage(const Message& message) override {
        if (log) log->push_back(message);
        SinkNode<Vec3Type>::HandleMessage(message);
    }
    std::vector<Message>* log;
};

class PushAndPull : public ::testing::Test {
protected:
    PushAndPull() : combine(nullptr), consumer(nullptr) {
        combine.x.Connect(&clock);
        consumer.input.Connect(&combine);
        consumer.input.Value();  // settle: everything operated once
        combine.log = &log;
        consumer.log = &log;
    }

    std::vector<Message> log;
    GlobalTimeNode clock;
    TracedFloatsToVec3 combine;
    TracedSink consumer;
};

TEST_F(PushAndPull, ANewTimeIsPushedAsTwoMessagesInOrder) {
    ASSERT_TRUE(combine.operated);
    const int operatedBefore = combine.operateCount;

    TimeListeners::CallAll(1.25f);

    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].sender, &clock);
    EXPECT_EQ(log[0].target, &combine);
    EXPECT_EQ(log[0].slot, &combine.x);
    EXPECT_EQ(log[0].code, ValueChanged);
    EXPECT_EQ(log[1].sender, &combine);
    EXPECT_EQ(log[1].target, &consumer);
    EXPECT_EQ(log[1].slot, &consumer.input);
    EXPECT_EQ(log[1].code, ValueChanged);
    // Nothing is computed yet.
    EXPECT_FALSE(combine.operated);
    EXPECT_EQ(combine.operateCount, operatedBefore);
    EXPECT_EQ(combine.value, Vec3(0, 0, 0));
}

TEST_F(PushAndPull, ReadsComputeOncePerChange) {
    const int operatedBefore = combine.operateCount;
    TimeListeners::CallAll(2.0f);

    EXPECT_EQ(consumer.input.Value(), Vec3(2, 0, 0));
    EXPECT_EQ(consumer.input.Value(), Vec3(2, 0, 0));
    EXPECT_EQ(combine.operateCount, operatedBefore + 1);

    // The same time again is no change: nothing posted, nothing recomputed.
    log.clear();
    TimeListeners::CallAll(2.0f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(consumer.input.Value(), Vec3(2, 0, 0));
    EXPECT_EQ(combine.operateCount, operatedBefore + 1);

    TimeListeners::CallAll(3.0f);
    EXPECT_EQ(consumer.input.Value(), Vec3(3, 0, 0));
    EXPECT_EQ(combine.operateCount, operatedBefore + 2);
}

}  // namespace
