/*
 * Checks the process-wide registry that hands the current time to its listeners. A listener is a
 * pair of target pointer and static function, and CallAll passes the time to each pair that is
 * registered. The registry outlives a test, so whatever a test adds has to be taken out before its
 * target is destroyed.
 */
#include "animation/TimeListeners.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Recorder {
    std::vector<float> times;
    std::vector<float> otherTimes;
    // The registry holds untyped targets, so the function must cast back to the type that was
    // registered with it.
    static void Record(void* target, float timeInBeats) {
        static_cast<Recorder*>(target)->times.push_back(timeInBeats);
    }
    static void RecordOther(void* target, float timeInBeats) {
        static_cast<Recorder*>(target)->otherTimes.push_back(timeInBeats);
    }
};

class TimeListenersTest : public ::testing::Test {
protected:
    // Removes the pairs whether or not the test added them, so Remove must accept a pair that is
    // not registered.
    void TearDown() override {
        TimeListeners::Remove(&first, &Recorder::Record);
        TimeListeners::Remove(&first, &Recorder::RecordOther);
        TimeListeners::Remove(&second, &Recorder::Record);
    }
    Recorder first;
    Recorder second;
};

TEST_F(TimeListenersTest, PairAddedTwiceIsCalledOnce) {
    TimeListeners::Add(&first, &Recorder::Record);
    TimeListeners::Add(&first, &Recorder::Record);
    TimeListeners::CallAll(1.5f);
    EXPECT_EQ(first.times, std::vector<float>{1.5f});
}

TEST_F(TimeListenersTest, SameTargetWithAnotherFunctionIsAnotherListener) {
    TimeListeners::Add(&first, &Recorder::Record);
    TimeListeners::Add(&first, &Recorder::RecordOther);
    TimeListeners::CallAll(2.0f);
    EXPECT_EQ(first.times, std::vector<float>{2.0f});
    EXPECT_EQ(first.otherTimes, std::vector<float>{2.0f});
}

TEST_F(TimeListenersTest, RemovedPairIsNoLongerCalled) {
    TimeListeners::Add(&first, &Recorder::Record);
    TimeListeners::Add(&second, &Recorder::Record);
    TimeListeners::Remove(&first, &Recorder::Record);
    TimeListeners::CallAll(3.0f);
    EXPECT_TRUE(first.times.empty());
    EXPECT_EQ(second.times, std::vector<float>{3.0f});
}

// Each removes the other when called: whichever the set calls first, the
// other is gone before its turn and must not be called.
struct MutualRemover {
    MutualRemover* other = nullptr;
    int calls = 0;
    static void Call(void* target, float) {
        MutualRemover* self = static_cast<MutualRemover*>(target);
        ++self->calls;
        TimeListeners::Remove(self->other, &MutualRemover::Call);
    }
};

TEST_F(TimeListenersTest, ListenerRemovedDuringTheCallIsSkipped) {
    MutualRemover a, b;
    a.other = &b;
    b.other = &a;
    TimeListeners::Add(&a, &MutualRemover::Call);
    TimeListeners::Add(&b, &MutualRemover::Call);
    TimeListeners::CallAll(4.0f);
    // Whichever ran is still registered, and both are locals, so both are removed before they go
    // out of scope.
    TimeListeners::Remove(&a, &MutualRemover::Call);
    TimeListeners::Remove(&b, &MutualRemover::Call);
    // The sum is tested because the calling order is not fixed: either may be the one that ran.
    EXPECT_EQ(a.calls + b.calls, 1);
}

}  // namespace
