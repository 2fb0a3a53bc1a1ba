#include <gtest/gtest.h>

#include "graph/MessageQueue.h"
#include "graph/ProbeNode.h"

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

}  // namespace
