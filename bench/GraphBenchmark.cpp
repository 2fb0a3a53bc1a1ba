// Cost of change propagation and lazy evaluation on large graphs, per node.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graph/ValueSlot.h"

namespace {

// Times how a changed value spreads through a graph of relays and how a later read recomputes
// them. Setting the source sends a message that each relay answers by marking itself stale and
// telling its dependents; reading the last relay pulls values the other way, through each input
// slot. One long chain serves both measurements, and a single source with many readers shows the
// cost of breadth.
const SlotName InName = InternSlotName("in");

// A computing float node that passes every change on, as the animation nodes do.
class RelayNode : public ValueNode<FloatType> {
public:
    RelayNode() : in(this, InName, false, true, true) {}
    const float* GetValue() override {
        Evaluate();
        return &result;
    }
    void Operate() override { result = in.Value() + 1.0f; }
    void HandleMessage(const Message& message) override {
        if (message.code != ValueChanged && message.code != ConnectionChanged) return;
        // Cleared before the dependents hear of it, so one that reads back at once does not find
        // this node still marked as operated.
        operated = false;
        // Sent even if this node was already stale, so repeated changes cross the whole chain with
        // no read between them.
        NotifyDependents(ValueChanged);
    }
    ValueSlot<FloatType> in;
    float result = 0;
};

struct Chain {
    explicit Chain(int length) {
        for (int i = 0; i < length; ++i) {
            nodes.push_back(std::make_unique<RelayNode>());
            nodes.back()->in.Connect(i == 0 ? static_cast<Node*>(&source) : nodes[i - 1].get());
        }
    }
    // Removes relays from the back, so each goes before the one it reads, and all go before the
    // source.
    ~Chain() {
        while (!nodes.empty()) nodes.pop_back();
    }
    StaticValueNode<FloatType> source;
    std::vector<std::unique_ptr<RelayNode>> nodes;
};

void PerNode(benchmark::State& state, int nodes) {
    // Inverted rate: elapsed time divided by iterations times nodes. With 10000 nodes, 50 µs per
    // iteration reports 5 ns.
    state.counters["per_node"] = benchmark::Counter(
        nodes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ValueChangedThroughChain(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    Chain chain(length);
    float value = 0;
    for (auto _ : state) chain.source.SetValue(value += 1.0f);
    PerNode(state, length);
}
BENCHMARK(BM_ValueChangedThroughChain)->Arg(10000);

void BM_ValueChangedFanOut(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    StaticValueNode<FloatType> source;
    std::vector<std::unique_ptr<RelayNode>> readers;
    for (int i = 0; i < width; ++i) {
        readers.push_back(std::make_unique<RelayNode>());
        readers.back()->in.Connect(&source);
    }
    float value = 0;
    for (auto _ : state) source.SetValue(value += 1.0f);
    PerNode(state, width);
}
BENCHMARK(BM_ValueChangedFanOut)->Arg(10000);

void BM_EvaluateAfterOneInvalidation(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    Chain chain(length);
    float value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chain.source.SetValue(value += 1.0f);  // invalidates the whole chain
        state.ResumeTiming();
        // Reading the last relay is enough, as each Operate asks its input for a value.
        benchmark::DoNotOptimize(*chain.nodes.back()->GetValue());
    }
    PerNode(state, length);
}
BENCHMARK(BM_EvaluateAfterOneInvalidation)->Arg(10000);

}  // namespace
