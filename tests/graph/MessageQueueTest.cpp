#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "graph/MessageQueue.h"
#include "graph/ProbeNode.h"
#include "support/LogCapture.h"

namespace {

// Posts a second message from its handler, the first time it hears a value change.
class RepostingNode : public ProbeNode {
public:
    void HandleMessage(const Message& message) override {
        ProbeNode::HandleMessage(message);
        if (message.code == ValueChanged && next && !reposted) {
            reposted = true;
            Post(this, next, NameChanged, nullptr);
        }
    }
    Node* next = nullptr;
    bool reposted = false;
};

// Posts while a drain runs and records whether the post returned before delivery.
class OrderRecorder : public ProbeNode {
public:
    void HandleMessage(const Message& message) override {
        log->push_back(this);
        ProbeNode::HandleMessage(message);
    }
    std::vector<Node*>* log = nullptr;
};

TEST(MessageQueue, DeliversAtOnceOutsideADrain) {
    ProbeNode target;
    target.received.clear();
    Post(nullptr, &target, ValueChanged, nullptr);
    ASSERT_EQ(target.received.size(), 1u);
    EXPECT_EQ(target.received[0].code, ValueChanged);
    EXPECT_FALSE(MessageQueue::Instance().IsDraining());
}

TEST(MessageQueue, NestedPostsJoinTheDrainAfterWhatIsQueued) {
    std::vector<Node*> order;
    OrderRecorder a, b, c;
    a.log = b.log = c.log = &order;
    RepostingNode first;
    first.next = &c;

    // first's handler posts to c while b's message is still queued: b comes first.
    class Starter : public ProbeNode {
    public:
        void HandleMessage(const Message& message) override {
            if (message.code != OwnerChanged) return;
            Post(this, first, ValueChanged, nullptr);
            Post(this, b, ValueChanged, nullptr);
        }
        Node* first = nullptr;
        Node* b = nullptr;
    } starter;
    starter.first = &first;
    starter.b = &b;
    order.clear();
    starter.SetOwner(nullptr);
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], &b);
    EXPECT_EQ(order[1], &c);
    EXPECT_EQ(c.CountOf(NameChanged), 1u);
}

TEST(MessageQueue, DropsDuplicateWhilePendingButNotAfterDelivery) {
    ProbeNode sender, target;
    target.received.clear();
    class DoublePoster : public ProbeNode {
    public:
        void HandleMessage(const Message& message) override {
            if (message.code != OwnerChanged) return;
            Post(sender, target, ValueChanged, nullptr);
            Post(sender, target, ValueChanged, nullptr);  // equal and pending: dropped
            Post(sender, target, NameChanged, nullptr);   // another code: kept
        }
        Node* sender = nullptr;
        Node* target = nullptr;
    } poster;
    poster.sender = &sender;
    poster.target = &target;
    poster.SetOwner(nullptr);
    EXPECT_EQ(target.CountOf(ValueChanged), 1u);
    EXPECT_EQ(target.CountOf(NameChanged), 1u);

    poster.SetOwner(nullptr);  // delivered before: an equal record is queued again
    EXPECT_EQ(target.CountOf(ValueChanged), 2u);
}

TEST(MessageQueue, DestroyedNodeNeverReceivesQueuedMessages) {
    ProbeNode survivor;
    auto* doomed = new ProbeNode();
    class Destroyer : public ProbeNode {
    public:
        void HandleMessage(const Message& message) override {
            if (message.code != OwnerChanged) return;
            Post(this, doomed, ValueChanged, nullptr);
            Post(this, survivor, ValueChanged, nullptr);
            delete doomed;  // its queued record must vanish with it
        }
        ProbeNode* doomed = nullptr;
        ProbeNode* survivor = nullptr;
    } destroyer;
    destroyer.doomed = doomed;
    destroyer.survivor = &survivor;
    destroyer.SetOwner(nullptr);
    EXPECT_EQ(survivor.CountOf(ValueChanged), 1u);
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
}

// Short drains and long ones keep their records differently; what they deliver
// must not differ. A handler posts to many targets, posts every record again
// while it is pending, and destroys one target before the drain reaches it.
class QueueLengths : public testing::TestWithParam<int> {};

TEST_P(QueueLengths, PendingDuplicatesDropAndDestroyedTargetsHearNothing) {
    const int count = GetParam();
    std::vector<Node*> order;
    std::vector<std::unique_ptr<OrderRecorder>> targets;
    for (int i = 0; i < count; ++i) {
        targets.push_back(std::make_unique<OrderRecorder>());
        targets.back()->log = &order;
    }
    class Poster : public ProbeNode {
    public:
        void HandleMessage(const Message& message) override {
            if (message.code != OwnerChanged) return;
            for (auto& target : *targets) Post(this, target.get(), ValueChanged, nullptr);
            for (auto& target : *targets) Post(this, target.get(), ValueChanged, nullptr);
            Post(this, targets->front().get(), NameChanged, nullptr);  // another code: kept
            doomed = std::move((*targets)[targets->size() / 2]);
            doomed.reset();
        }
        std::vector<std::unique_ptr<OrderRecorder>>* targets = nullptr;
        std::unique_ptr<OrderRecorder> doomed;
    } poster;
    poster.targets = &targets;
    // Twice: a drain after a long one starts from a clean slate.
    for (int round = 0; round < 2; ++round) {
        order.clear();
        poster.SetOwner(nullptr);
        std::vector<Node*> expected;
        for (auto& target : targets)
            if (target) expected.push_back(target.get());
        expected.push_back(targets.front().get());
        EXPECT_EQ(order, expected) << "round " << round;
        EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
        targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(targets.size() / 2));
    }
}

INSTANTIATE_TEST_SUITE_P(MessageQueue, QueueLengths, testing::Values(3, 40, 200));

// One target hearing from many senders keeps its records differently from one
// hearing from a few; what it is delivered must not differ. Every sender posts
// twice while its first record is pending.
class SendersToOneTarget : public testing::TestWithParam<int> {};

TEST_P(SendersToOneTarget, EachRecordOnceWhilePending) {
    const int count = GetParam();
    std::vector<std::unique_ptr<ProbeNode>> senders;
    for (int i = 0; i < count; ++i) senders.push_back(std::make_unique<ProbeNode>());
    ProbeNode target;
    class Poster : public ProbeNode {
    public:
        void HandleMessage(const Message& message) override {
            if (message.code != OwnerChanged) return;
            for (int pass = 0; pass < 2; ++pass)
                for (auto& sender : *senders) Post(sender.get(), target, ValueChanged, nullptr);
            // Another code from the same sender is another record.
            Post(senders->front().get(), target, NameChanged, nullptr);
        }
        std::vector<std::unique_ptr<ProbeNode>>* senders = nullptr;
        ProbeNode* target = nullptr;
    } poster;
    poster.senders = &senders;
    poster.target = &target;
    target.forwardValueChanges = false;
    for (int round = 0; round < 2; ++round) {
        target.received.clear();
        poster.SetOwner(nullptr);
        ASSERT_EQ(target.received.size(), static_cast<size_t>(count) + 1) << "round " << round;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(target.received[static_cast<size_t>(i)].sender, senders[i].get());
            EXPECT_EQ(target.received[static_cast<size_t>(i)].code, ValueChanged);
        }
        EXPECT_EQ(target.received.back().code, NameChanged);
        EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
    }
    // Delivered, each record may come again in a later drain of its own.
    target.received.clear();
    Post(senders.back().get(), &target, ValueChanged, nullptr);
    EXPECT_EQ(target.CountOf(ValueChanged), 1u);
}

INSTANTIATE_TEST_SUITE_P(MessageQueue, SendersToOneTarget, testing::Values(3, 8, 9, 200));

// Runs step inside one drain (started by a message to a helper node), so that
// its posts are queued behind each other rather than delivered one by one.
void RunInOneDrain(const std::function<void()>& step) {
    class Starter : public ProbeNode {
    public:
        void HandleMessage(const Message& message) override {
            if (message.code == OwnerChanged) (*step)();
        }
        const std::function<void()>* step = nullptr;
    } starter;
    starter.step = &step;
    starter.SetOwner(nullptr);
}

// A node with a multi slot that any number of nodes feed.
class Gatherer : public ProbeNode {
public:
    Gatherer() : sources(FloatType, this, TestSlotName("sources"), true, true, true, true) {
        forwardValueChanges = false;
    }
    Slot sources;
};

// Many senders notifying one target through its multi slot: a target that busy
// finds its records through the senders, a sender that notifies many through the
// index. Records posted by name and by notifying are the same records either
// way, whichever came first, and each is delivered once while it is pending.
class SendersNotifyingOneTarget : public testing::TestWithParam<int> {};

TEST_P(SendersNotifyingOneTarget, EachRecordOnceWhilePendingInFirstPostingOrder) {
    const int count = GetParam();
    std::vector<std::unique_ptr<ProbeNode>> senders;
    Gatherer target;
    for (int i = 0; i < count; ++i) {
        senders.push_back(std::make_unique<ProbeNode>());
        target.sources.Connect(senders.back().get());
    }
    // The first sender also feeds many others: its own records leave its chain.
    std::vector<std::unique_ptr<Gatherer>> others(12);
    for (auto& other : others) {
        other = std::make_unique<Gatherer>();
        other->sources.Connect(senders.front().get());
    }
    const auto postAll = [&] {
        // The odd senders' records are made by name, the even ones' by notifying.
        for (size_t i = 1; i < senders.size(); i += 2)
            Post(senders[i].get(), &target, ValueChanged, &target.sources);
        for (int pass = 0; pass < 2; ++pass)
            for (auto& sender : senders) sender->NotifyDependents(ValueChanged);
        for (auto& sender : senders) Post(sender.get(), &target, ValueChanged, &target.sources);
    };

    std::vector<Node*> expected;
    for (int i = 1; i < count; i += 2) expected.push_back(senders[static_cast<size_t>(i)].get());
    for (int i = 0; i < count; i += 2) expected.push_back(senders[static_cast<size_t>(i)].get());
    for (int round = 0; round < 2; ++round) {
        target.received.clear();
        for (auto& other : others) other->received.clear();
        RunInOneDrain(postAll);
        std::vector<Node*> heard;
        for (const ReceivedMessage& m : target.received) {
            EXPECT_EQ(m.code, ValueChanged);
            EXPECT_EQ(m.slot, &target.sources);
            heard.push_back(m.sender);
        }
        EXPECT_EQ(heard, expected) << "round " << round;
        for (auto& other : others) EXPECT_EQ(other->CountOf(ValueChanged), 1u);
        EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(MessageQueue, SendersNotifyingOneTarget, testing::Values(3, 8, 9, 200));

// A sender destroyed while its records to a busy target wait: they are still
// delivered once each, a connection change passed on in its name after it is
// gone finds the structure change it posted before, and neither reads the
// destroyed node (the pool poisons it under the address sanitizer).
TEST(MessageQueue, ASenderDestroyedInTheDrainLeavesItsRecordsInPlace) {
    Gatherer target;
    std::vector<std::unique_ptr<ProbeNode>> others(20);
    for (auto& other : others) other = std::make_unique<ProbeNode>();
    auto* doomed = new ProbeNode();
    target.sources.Connect(doomed);
    target.received.clear();
    RunInOneDrain([&] {
        for (auto& other : others) Post(other.get(), &target, NameChanged, nullptr);
        doomed->NotifyDependents(ValueChanged);
        doomed->NotifyDependents(ValueChanged);  // pending: dropped
        Post(doomed, &target, ConnectionChanged, &target.sources);
        Post(doomed, &target, StructureChanged, &target.sources);
        delete doomed;  // lets go of the target's slot: the same connection change
    });

    const std::vector<int32_t> tail = {ValueChanged, ConnectionChanged, StructureChanged};
    const std::vector<int32_t> codes = target.Codes();
    ASSERT_EQ(codes.size(), others.size() + tail.size());
    EXPECT_EQ(std::vector<int32_t>(codes.end() - 3, codes.end()), tail);
    EXPECT_EQ(target.CountOf(NameChanged), others.size());
    EXPECT_EQ(target.sources.Count(), 0u);
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
}

// Two nodes passing value changes to each other: each record is delivered exactly
// the allowed number of times, however the drain keeps count.
TEST(MessageQueue, ARecordGoingRoundIsDeliveredTheAllowedNumberOfTimes) {
    CycleProbe a, b;
    b.in.Connect(&a);
    a.in.Connect(&b);
    a.received.clear();
    b.received.clear();
    LogCapture log;
    a.NotifyDependents(ValueChanged);
    EXPECT_EQ(b.CountOf(ValueChanged), static_cast<size_t>(MessageQueue::MaxRedeliveries));
    EXPECT_EQ(a.CountOf(ValueChanged), static_cast<size_t>(MessageQueue::MaxRedeliveries));
    EXPECT_EQ(log.CountAt(Error), 1u);
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
}

// The same cycle through a target that hears from many other senders in the
// drain (its records are kept by hash, not in a short chain): the count is the same.
TEST(MessageQueue, ACycleThroughABusyTargetStopsAtTheSameCount) {
    CycleProbe a, b;
    b.in.Connect(&a);
    a.in.Connect(&b);
    std::vector<std::unique_ptr<ProbeNode>> others(20);
    for (auto& other : others) other = std::make_unique<ProbeNode>();
    a.received.clear();
    b.received.clear();
    LogCapture log;
    RunInOneDrain([&] {
        for (auto& other : others) Post(other.get(), &b, NameChanged, nullptr);
        a.NotifyDependents(ValueChanged);
    });
    EXPECT_EQ(b.CountOf(NameChanged), others.size());
    EXPECT_EQ(b.CountOf(ValueChanged), static_cast<size_t>(MessageQueue::MaxRedeliveries));
    EXPECT_EQ(a.CountOf(ValueChanged), static_cast<size_t>(MessageQueue::MaxRedeliveries));
    EXPECT_EQ(log.CountAt(Error), 1u);
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
}

}  // namespace
