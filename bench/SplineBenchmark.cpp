// Float spline evaluation over 10,000 keys per component: time moving forward
// frame by frame (the cursor keeps each search to a comparison or two) against
// random times (each search walks from wherever the cursor was). One
// iteration is one scene-time write and one read; the time column is ns per
// evaluation.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "animation/FloatSplineNode.h"

namespace {

const int KeyCount = 10000;
const float BeatsPerFrame = 135.0f / 60.0f / 60.0f;  // 135 BPM at 60 frames per second

std::unique_ptr<FloatSplineNode> MakeSpline(bool allTerms) {
    auto spline = std::make_unique<FloatSplineNode>();
    std::mt19937 engine(1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const int components = allTerms ? SplineComponentCount : 1;
    for (int type = 0; type < components; ++type)
        for (int i = 0; i < KeyCount; ++i)
            spline->AddSplineKey(type, static_cast<float>(i), 0.5f + value(engine));
    if (allTerms) {
        spline->noiseEnabled.SetDefault(1.0f);
        spline->beatSpikeEnabled.SetDefault(1.0f);
        spline->quantizerFreq.SetDefault(0.25f);
    }
    return spline;
}

void Forward(benchmark::State& state, bool allTerms) {
    auto spline = MakeSpline(allTerms);
    float timeInBeats = 0.0f;
    for (auto _ : state) {
        timeInBeats += BeatsPerFrame;
        if (timeInBeats > KeyCount) timeInBeats = 0.0f;
        spline->localTimeNode.SetValue(timeInBeats);
        benchmark::DoNotOptimize(*spline->GetValue());
    }
    state.SetItemsProcessed(state.iterations());
}

void Random(benchmark::State& state, bool allTerms) {
    auto spline = MakeSpline(allTerms);
    std::mt19937 engine(2);
    std::uniform_real_distribution<float> anyTime(0.0f, static_cast<float>(KeyCount));
    std::vector<float> times(4096);
    for (float& t : times) t = anyTime(engine);
    size_t next = 0;
    for (auto _ : state) {
        spline->localTimeNode.SetValue(times[next]);
        next = (next + 1) % times.size();
        benchmark::DoNotOptimize(*spline->GetValue());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_SplineForwardBaseOnly(benchmark::State& state) { Forward(state, false); }
void BM_SplineRandomBaseOnly(benchmark::State& state) { Random(state, false); }
void BM_SplineForwardAllTerms(benchmark::State& state) { Forward(state, true); }
void BM_SplineRandomAllTerms(benchmark::State& state) { Random(state, true); }

}  // namespace

BENCHMARK(BM_SplineForwardBaseOnly);
BENCHMARK(BM_SplineRandomBaseOnly);
BENCHMARK(BM_SplineForwardAllTerms);
BENCHMARK(BM_SplineRandomAllTerms);
