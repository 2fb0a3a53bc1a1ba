// Loading generated documents beside RapidJSON parsing the same text alone (the
// floor no loader can beat). Each run parses, then loads, the same text; the
// "load/parse" counter is the median of the per-run ratios of elapsed time,
// "cpu load/parse" the same for the thread's processor time. The heap traffic of
// the load is counted by this program's own operator new: bytes requested per
// node ("new B/node"), calls per node and the bytes still held per node once
// the loader is gone ("held B/node"). The chain documents list "Graph" nodes
// that each hold the next in their "nodes" slot, head first or tail first:
// their time per node must not grow with the length of the chain.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "document/JSONDeserializer.h"
#include "graph/Node.h"

namespace {

// What operator new handed out while counting was on.
struct HeapCounts {
    bool counting = false;
    size_t calls = 0;
    size_t bytes = 0;
    long long held = 0;  // usable bytes allocated minus usable bytes freed
};
HeapCounts heap;

}  // namespace

void* operator new(std::size_t size) {
    void* memory = std::malloc(size ? size : 1);
    if (!memory) throw std::bad_alloc();
    if (heap.counting) {
        ++heap.calls;
        heap.bytes += size;
        heap.held += static_cast<long long>(malloc_usable_size(memory));
    }
    return memory;
}

void* operator new[](std::size_t size) { return operator new(size); }

void operator delete(void* memory) noexcept {
    if (memory && heap.counting) heap.held -= static_cast<long long>(malloc_usable_size(memory));
    std::free(memory);
}

void operator delete[](void* memory) noexcept { operator delete(memory); }
void operator delete(void* memory, std::size_t) noexcept { operator delete(memory); }
void operator delete[](void* memory, std::size_t) noexcept { operator delete(memory); }

namespace {

constexpr int NodeCount = 100000;

// Groups of four: a named, placed float; a vec3; a Floats To Vec3 fed by the
// float; a graph listing the three.
const std::string& GeneratedDocument() {
    static const std::string text = [] {
        std::string out = "{\"nodes\": [\n";
        for (int group = 0; group < NodeCount / 4; ++group) {
            const std::string f = std::to_string(group * 4);
            const std::string v = std::to_string(group * 4 + 1);
            const std::string x = std::to_string(group * 4 + 2);
            const std::string g = std::to_string(group * 4 + 3);
            if (group) out += ",\n";
            out += "{\"node\": \"Float\", \"id\": " + f + ", \"name\": \"value " + f +
                   "\", \"value\": " + std::to_string(group * 0.25) +
                   ", \"position\": {\"x\": " + std::to_string(group % 1000 * 10.5) +
                   ", \"y\": " + std::to_string(group / 1000 * 7.25) + "}},\n";
            out += "{\"node\": \"Vec3\", \"id\": " + v +
                   ", \"value\": {\"x\": 1.5, \"y\": -2, \"z\": 0.125}},\n";
            out += "{\"node\": \"Floats To Vec3\", \"id\": " + x +
                   ", \"slots\": {\"X\": {\"default\": 1, \"id\": " + f +
                   "}, \"Y\": {\"default\": 2}, \"Z\": {\"default\": 3}}},\n";
            out += "{\"node\": \"Graph\", \"id\": " + g + ", \"slots\": {\"nodes\": [" + f + ", " +
                   v + ", " + x + "]}}";
        }
        out += "\n]}\n";
        return out;
    }();
    return text;
}

// Graph i lists graph i + 1; headFirst writes graph 0 first, otherwise the last graph.
std::string ChainDocument(int length, bool headFirst) {
    std::string out = "{\"nodes\": [\n";
    for (int k = 0; k < length; ++k) {
        int id = headFirst ? k : length - 1 - k;
        if (k) out += ",\n";
        out += "{\"node\": \"Graph\", \"id\": " + std::to_string(id);
        if (id + 1 < length) out += ", \"slots\": {\"nodes\": [" + std::to_string(id + 1) + "]}";
        out += "}";
    }
    out += "\n]}\n";
    return out;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// This thread's processor time: on a busy machine it tells the work apart from the waiting.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs parse-then-load per iteration over text and reports the medians.
// Deleting in id order lets dependents go before their sources (no disconnections).
void MeasureLoad(benchmark::State& state, const std::string& text, int nodeCount) {
    std::vector<double> ratios, cpuRatios, parseMs, loadMs;
    size_t calls = 0, bytes = 0;
    long long held = 0;
    for (auto _ : state) {
        auto parseStart = std::chrono::steady_clock::now();
        double parseCpuStart = ThreadSeconds();
        {
            rapidjson::Document json;
            json.Parse(text.c_str());
            benchmark::DoNotOptimize(json.HasParseError());
        }
        double parseCpu = ThreadSeconds() - parseCpuStart;
        double parseSeconds = SecondsSince(parseStart);

        heap = HeapCounts{};
        heap.counting = true;
        auto loadStart = std::chrono::steady_clock::now();
        double loadCpuStart = ThreadSeconds();
        std::vector<Node*> nodes;
        {
            JSONDeserializer loader(text.c_str());
            double loadCpu = ThreadSeconds() - loadCpuStart;
            double seconds = SecondsSince(loadStart);
            heap.counting = false;
            state.SetIterationTime(seconds);
            ratios.push_back(seconds / parseSeconds);
            cpuRatios.push_back(loadCpu / parseCpu);
            parseMs.push_back(1000 * parseSeconds);
            loadMs.push_back(1000 * seconds);
            if (loader.nodesById.size() != static_cast<size_t>(nodeCount)) {
                state.SkipWithError("nodes missing");
                break;
            }
            nodes.reserve(nodeCount);
            for (int id = 0; id < nodeCount; ++id) nodes.push_back(loader.nodesById.at(id));
            heap.counting = true;
        }
        heap.counting = false;  // the loader's own storage is gone: what is left is the nodes'
        calls = heap.calls;
        bytes = heap.bytes;
        held = heap.held;
        for (Node* node : nodes) delete node;
    }
    double perNode = 1.0 / nodeCount;
    state.counters["nodes"] = nodeCount;
    state.counters["parse ms"] = Median(parseMs);
    state.counters["load ms"] = Median(loadMs);
    state.counters["load/parse"] = Median(ratios);
    state.counters["cpu load/parse"] = Median(cpuRatios);
    state.counters["us/node"] = 1000 * Median(loadMs) * perNode;
    state.counters["new B/node"] = static_cast<double>(bytes) * perNode;
    state.counters["new/node"] = static_cast<double>(calls) * perNode;
    state.counters["held B/node"] = static_cast<double>(held) * perNode;
}

void BM_RapidJSONParseOnly(benchmark::State& state) {
    const std::string& text = GeneratedDocument();
    for (auto _ : state) {
        rapidjson::Document json;
        json.Parse(text.c_str());
        benchmark::DoNotOptimize(json.HasParseError());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_LoadDocument(benchmark::State& state) {
    MeasureLoad(state, GeneratedDocument(), NodeCount);
}

void BM_LoadChainHeadFirst(benchmark::State& state) {
    int length = static_cast<int>(state.range(0));
    MeasureLoad(state, ChainDocument(length, true), length);
}

void BM_LoadChainTailFirst(benchmark::State& state) {
    int length = static_cast<int>(state.range(0));
    MeasureLoad(state, ChainDocument(length, false), length);
}

}  // namespace

BENCHMARK(BM_RapidJSONParseOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_LoadChainHeadFirst)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(100000);
BENCHMARK(BM_LoadChainTailFirst)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5)
    ->Arg(5000)
    ->Arg(20000)
    ->Arg(100000);
