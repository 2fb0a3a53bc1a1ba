/*
 * Tests how the node graph computes and how news travels through it. A change is pushed downstream
 * as messages that only mark nodes as out of date; the work happens when Evaluate or a slot's
 * Value pulls, sources before the nodes that draw from them. Probe nodes count their operations
 * and the messages they receive, which shows both missing and repeated work. Further tests cover
 * connections that form a circle, very deep chains and the order in which CollectNodes lists a
 * graph.
 */
#include <gtest/gtest.h>

#include <memory>

#include "graph/MessageQueue.h"
#include "graph/ProbeNode.h"
#include "support/LogCapture.h"

namespace {

// A node that draws from any number of nodes through one input slot each.
class Chained : public ProbeNode {
public:
    explicit Chained(bool multiInput = false)
        : input(AnyType, this, TestSlotName("input"), multiInput, true, true, true) {}
    Slot input;
};

TEST(Evaluate, OperatesInputsFirstAndOncePerInvalidation) {
    std::vector<Node*> order;
    class Recorder : public Chained {
    public:
        void Operate() override {
            // The probe's own Operate must still run, as it does the counting.
            Chained::Operate();
            order->push_back(this);
        }
        // A local class cannot use the enclosing function's variables, so each node gets a pointer
        // to the shared list. It must be set before the first Evaluate, which writes through it.
        std::vector<Node*>* order = nullptr;
    } a, b, c;
    a.order = b.order = c.order = &order;
    b.input.Connect(&a);
    c.input.Connect(&b);

    c.Evaluate();
    EXPECT_EQ(order, (std::vector<Node*>{&a, &b, &c}));
    // Nothing was invalidated since the first call, so no node runs again.
    c.Evaluate();
    EXPECT_EQ(order.size(), 3u);

    // Setting the flag directly tells no dependents, so c has to be cleared by hand as well. The
    // source a keeps its result and is missing from the second round.
    b.operated = false;  // what a handler does on news
    c.operated = false;
    c.Evaluate();
    EXPECT_EQ(order, (std::vector<Node*>{&a, &b, &c, &b, &c}));
}

TEST(Evaluate, NodesThatAreNotReadyAreNeitherOperatedNorDescended) {
    class NeedsDrawable : public ProbeNode {
    public:
        NeedsDrawable()
            : any(AnyType, this, TestSlotName("any"), false, true, true, true),
              drawable(DrawableType, this, TestSlotName("drawable"), false, true, true, true) {}
        Slot any;
        Slot drawable;
    } node;
    ProbeNode upstream;
    node.any.Connect(&upstream);  // a ConnectionChanged while "drawable" is empty
    EXPECT_FALSE(node.ready);
    node.Evaluate();
    EXPECT_EQ(node.operateCount, 0);
    // The connected source is left alone too, because its result could not be used while the node
    // is not ready.
    EXPECT_EQ(upstream.operateCount, 0);
}

TEST(Evaluate, MultiSlotsEvaluateEverySourceInOrder) {
    // With multiInput set, the one slot holds both sources at the same time.
    Chained sink(true);
    ProbeNode a, b;
    sink.input.Connect(&a);
    sink.input.Connect(&b);
    sink.Evaluate();
    EXPECT_EQ(a.operateCount, 1);
    EXPECT_EQ(b.operateCount, 1);
    EXPECT_EQ(sink.operateCount, 1);
}

TEST(Evaluate, ACycleIsReportedAndCutInsteadOfRecursing) {
    Chained a, b;
    a.SetName("loop start");
    b.input.Connect(&a);
    {
        LogCapture log;
        // Closing the circle is itself the first error: the notice of the new connection comes
        // back to where it started and has to be stopped.
        a.input.Connect(&b);  // structure changes would go round for ever
        ASSERT_EQ(log.CountAt(Error), 1u);
        EXPECT_NE(log.At(Error)[0].find("circle"), std::string::npos) << log.At(Error)[0];
    }
    // The queue is one shared instance, so messages left here would be delivered during later
    // tests.
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);

    // A fresh capture, so that the error from Evaluate is counted apart from the one logged while
    // connecting.
    LogCapture log;
    a.Evaluate();
    ASSERT_EQ(log.CountAt(Error), 1u);
    EXPECT_NE(log.At(Error)[0].find("\"loop start\""), std::string::npos) << log.At(Error)[0];
    // Only the link that leads back to a is cut; both nodes still do their work, once each.
    EXPECT_EQ(a.operateCount, 1);
    EXPECT_EQ(b.operateCount, 1);
}

TEST(MessageQueue, ValueChangesForwardedRoundACycleStop) {
    // Handlers that always pass value changes on would ping-pong for ever.
    CycleProbe a, b;
    b.in.Connect(&a);
    a.in.Connect(&b);
    LogCapture log;
    // A single notice is enough to start the circling. The test fixes no number of errors, only
    // that there is one and that the queue ends up empty.
    a.NotifyDependents(ValueChanged);
    EXPECT_GE(log.CountAt(Error), 1u);
    EXPECT_EQ(MessageQueue::Instance().PendingCount(), 0u);
}

TEST(Evaluate, ADeepChainDoesNotExhaustTheStack) {
    // Deep enough that a walk using one call frame per node would risk overflowing the stack.
    const int depth = 200000;
    // Held by pointer, so the nodes keep their addresses while the vector grows; the slots refer
    // to them.
    std::vector<std::unique_ptr<Chained>> chain;
    chain.push_back(std::make_unique<Chained>());
    for (int i = 1; i < depth; ++i) {
        chain.push_back(std::make_unique<Chained>());
        chain.back()->input.Connect(chain[i - 1].get());
    }
    chain.back()->Evaluate();
    EXPECT_EQ(chain.front()->operateCount, 1);
    EXPECT_EQ(chain.back()->operateCount, 1);

    std::vector<Node*> collected;
    // The same depth again for the second kind of walk, which must also manage without deep
    // recursion.
    CollectNodes(chain.back().get(), CollectMode::Inputs, collected);
    ASSERT_EQ(collected.size(), static_cast<size_t>(depth));
    EXPECT_EQ(collected.front(), chain.front().get());
    // Destroy from the end so no node outlives a slot that draws from it needlessly.
    while (!chain.empty()) chain.pop_back();
}

TEST(PushAndPull, ValueChangesInvalidateDownstreamAndReadsRecomputeOnce) {
    // source -> middle -> reader through value slots; middle passes changes on.
    class Middle : public ProbeNode {
    public:
        Middle() : in(this, TestSlotName("in"), false, true, true) {}
        void Operate() override {
            ProbeNode::Operate();
            // Reading the slot here is what pulls the value from the source, so a read at the end
            // of the chain works its way up node by node.
            result = in.Value() * 2;
        }
        ValueSlot<FloatType> in;
    } middle;
    class Reader : public ProbeNode {
    public:
        Reader() : in(this, TestSlotName("in"), false, true, true) {}
        ValueSlot<FloatType> in;
    } reader;
    StaticValueNode<FloatType> source;
    middle.in.Connect(&source);
    reader.in.Connect(&middle);

    source.SetValue(3.0f);
    EXPECT_EQ(middle.operateCount, 0);  // nothing is computed on a push
    EXPECT_EQ(reader.in.Value(), 6.0f);
    // The second read finds middle still valid and takes the stored 6, so its count stays at 1.
    EXPECT_EQ(reader.in.Value(), 6.0f);
    EXPECT_EQ(middle.operateCount, 1);

    source.SetValue(4.0f);
    // The count covers the whole test: one message for each of the two SetValue calls.
    EXPECT_EQ(reader.CountOf(ValueChanged), 2u);
    EXPECT_EQ(reader.in.Value(), 8.0f);
    EXPECT_EQ(middle.operateCount, 2);
}

// A diamond: shared is reached through both a and b but is listed once, ahead of both, and c comes
// last.
TEST(CollectNodes, ListsEachReachableNodeOnceAfterItsSources) {
    Chained a, b, c(true);
    ProbeNode shared;
    a.input.Connect(&shared);
    b.input.Connect(&shared);
    c.input.Connect(&a);
    c.input.Connect(&b);
    std::vector<Node*> out;
    CollectNodes(&c, CollectMode::Inputs, out);
    EXPECT_EQ(out, (std::vector<Node*>{&shared, &a, &b, &c}));
}

TEST(CollectNodes, SkipsDefaultsAndFollowsListedSlotsInListedMode) {
    class Mixed : public ProbeNode {
    public:
        Mixed()
            : value(this, TestSlotName("value"), false, true, true),
              hidden(AnyType, this, TestSlotName("hidden"), false, false, false, true) {}
        ValueSlot<FloatType> value;
        Slot hidden;  // listed, not an input
    } node;
    ProbeNode behind;
    // Only hidden gets a connection; value stays on its default, which neither mode may list.
    node.hidden.Connect(&behind);

    std::vector<Node*> inputs;
    CollectNodes(&node, CollectMode::Inputs, inputs);
    EXPECT_EQ(inputs, (std::vector<Node*>{&node}));

    std::vector<Node*> listed;
    CollectNodes(&node, CollectMode::Listed, listed);
    // Listed mode follows hidden as well, and the source still comes before the node that draws
    // from it.
    EXPECT_EQ(listed, (std::vector<Node*>{&behind, &node}));
}

}  // namespace
