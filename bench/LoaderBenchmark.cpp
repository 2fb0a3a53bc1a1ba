// Loading generated documents beside RapidJSON parsing the same text alone (the
// yardstick of every ratio). Each run parses, then loads, the same text; the
// "load/parse" counter is the median of the per-run ratios of elapsed time,
// "cpu load/parse" the same for the thread's processor time. The heap traffic of
// the load is counted by this program's own operator new: bytes requested per
// node ("new B/node"), calls per node and the bytes still held per node once
// the loader is gone ("held B/node"). The chain documents list "Graph" nodes
// that each hold the next in their "nodes" slot, head first or tail first:
// their time per node must not grow with the length of the chain. "LoadFloor"
// measures, beside the same parse, what any loader making today's nodes must
// spend: reading the text once without keeping anything, and building the same
// graph in code with the same connections and messages. "SaveDocument" writes
// the loaded generated document back beside the same parse ("save/parse"; the
// writer must not be the slow half of a save and reload), and beside parsing
// the text it wrote ("save/parse saved"), with the bytes it writes per node.
// Saves reuse one text's memory, as an editor that saves often does; "new text
// save/parse" writes into new memory each time.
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
#include <rapidjson/reader.h>

#include "animation/FloatsToVec3Node.h"
#include "document/JSONDeserializer.h"
#include "document/SaveDocument.h"
#include "graph/Graph.h"
#include "graph/MessageQueue.h"
#include "graph/Node.h"
#include "graph/NodeClass.h"
#include "graph/ValueSlot.h"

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

// The parse every ratio here divides by: RapidJSON reading the text into its
// tree, which is freed again.
void ParseWithRapidJSON(const std::string& text) {
    rapidjson::Document json;
    json.Parse(text.c_str());
    benchmark::DoNotOptimize(json.HasParseError());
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
        ParseWithRapidJSON(text);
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

// Reads the whole text and keeps nothing: the least any loader of JSON text does.
// Recursive, the quicker way: LoadDocument refuses deep nesting before reading,
// so a loader behind it could read that way too.
struct ScanHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ScanHandler> {
    size_t events = 0;
    bool Default() {
        ++events;
        return true;
    }
};

size_t ScanText(const std::string& text) {
    ScanHandler handler;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(text.c_str());
    reader.Parse(stream, handler);
    return reader.HasParseError() ? 0 : handler.events;
}

// The generated document's graph made in code, node by node and connection by
// connection as the loader makes it, so with the same messages, but from no
// text at all: what building the graph costs on its own.
std::vector<Node*> BuildGeneratedGraph() {
    NodeClassRegistry& registry = NodeClassRegistry::Instance();
    NodeClass* floatClass = registry.Find("Float");
    NodeClass* vec3Class = registry.Find("Vec3");
    NodeClass* floatsToVec3Class = registry.Find("Floats To Vec3");
    NodeClass* graphClass = registry.Find("Graph");
    std::vector<Node*> nodes;
    nodes.reserve(NodeCount);
    for (int group = 0; group < NodeCount / 4; ++group) {
        auto* f = static_cast<StaticValueNode<FloatType>*>(floatClass->Create());
        f->SetName("value " + std::to_string(group * 4));
        f->SetValue(static_cast<float>(group * 0.25));
        f->SetPosition(static_cast<float>(group % 1000 * 10.5),
                       static_cast<float>(group / 1000 * 7.25));
        auto* v = static_cast<StaticValueNode<Vec3Type>*>(vec3Class->Create());
        v->SetValue(Vec3(1.5f, -2.0f, 0.125f));
        nodes.push_back(f);
        nodes.push_back(v);
        nodes.push_back(floatsToVec3Class->Create());
        nodes.push_back(graphClass->Create());
    }
    StructureChangeHold hold;
    for (int group = 0; group < NodeCount / 4; ++group) {
        Node** four = &nodes[static_cast<size_t>(group) * 4];
        auto* x = static_cast<FloatsToVec3Node*>(four[2]);
        x->x.SetDefault(1.0f);
        x->x.Connect(four[0]);
        x->y.SetDefault(2.0f);
        x->z.SetDefault(3.0f);
        auto* g = static_cast<Graph*>(four[3]);
        g->nodes.ReserveSources(3);
        for (int k = 0; k < 3; ++k) g->nodes.Connect(four[k]);
    }
    return nodes;
}

// What no loader of today's nodes can go below, beside the parse it is measured
// against: reading the text once, and building the graph from no text; their
// sum over the parse is the floor of "load/parse". Each run loads the document
// too, so the parse finds the heap as it does in BM_LoadDocument, and the load's
// ratio comes from the same runs.
void BM_LoadFloor(benchmark::State& state) {
    const std::string& text = GeneratedDocument();
    std::vector<double> loadRatios, scanRatios, buildRatios, floorRatios;
    for (auto _ : state) {
        auto parseStart = std::chrono::steady_clock::now();
        ParseWithRapidJSON(text);
        double parseSeconds = SecondsSince(parseStart);

        auto loadStart = std::chrono::steady_clock::now();
        std::vector<Node*> loaded;
        {
            JSONDeserializer loader(text.c_str());
            loaded.reserve(loader.nodesById.size());
            for (const auto& entry : loader.nodesById) loaded.push_back(entry.second);
        }
        double loadSeconds = SecondsSince(loadStart);
        for (Node* node : loaded) delete node;

        auto scanStart = std::chrono::steady_clock::now();
        size_t events = ScanText(text);
        double scanSeconds = SecondsSince(scanStart);
        if (events == 0) {
            state.SkipWithError("the generated text did not scan");
            break;
        }

        auto buildStart = std::chrono::steady_clock::now();
        std::vector<Node*> built = BuildGeneratedGraph();
        double buildSeconds = SecondsSince(buildStart);
        state.SetIterationTime(scanSeconds + buildSeconds);
        bool complete = built.size() == loaded.size();
        for (Node* node : built) delete node;
        if (!complete) {
            state.SkipWithError("the built graph and the loaded one differ in size");
            break;
        }

        loadRatios.push_back(loadSeconds / parseSeconds);
        scanRatios.push_back(scanSeconds / parseSeconds);
        buildRatios.push_back(buildSeconds / parseSeconds);
        floorRatios.push_back((scanSeconds + buildSeconds) / parseSeconds);
    }
    state.counters["load/parse"] = Median(loadRatios);
    state.counters["scan/parse"] = Median(scanRatios);
    state.counters["build/parse"] = Median(buildRatios);
    state.counters["floor/parse"] = Median(floorRatios);
}

void BM_SaveDocument(benchmark::State& state) {
    const std::string& text = GeneratedDocument();
    std::vector<DocumentNode> nodes;
    {
        JSONDeserializer loader(text.c_str());
        nodes = loader.elementNodes;
    }
    std::vector<double> ratios, cpuRatios, savedRatios, freshRatios, parseMs, saveMs;
    size_t savedBytes = 0;
    std::string saved;  // one text saved over and over, as an editor saves
    for (auto _ : state) {
        auto parseStart = std::chrono::steady_clock::now();
        double parseCpuStart = ThreadSeconds();
        ParseWithRapidJSON(text);
        double parseCpu = ThreadSeconds() - parseCpuStart;
        double parseSeconds = SecondsSince(parseStart);

        auto saveStart = std::chrono::steady_clock::now();
        double saveCpuStart = ThreadSeconds();
        SaveDocument(nodes, saved);
        double saveCpu = ThreadSeconds() - saveCpuStart;
        double saveSeconds = SecondsSince(saveStart);
        state.SetIterationTime(saveSeconds);

        auto savedParseStart = std::chrono::steady_clock::now();
        ParseWithRapidJSON(saved);
        double savedParseSeconds = SecondsSince(savedParseStart);

        // A text in new memory each time: the first save of a session.
        auto freshStart = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(SaveDocument(nodes).size());
        freshRatios.push_back(SecondsSince(freshStart) / parseSeconds);

        ratios.push_back(saveSeconds / parseSeconds);
        cpuRatios.push_back(saveCpu / parseCpu);
        savedRatios.push_back(saveSeconds / savedParseSeconds);
        parseMs.push_back(1000 * parseSeconds);
        saveMs.push_back(1000 * saveSeconds);
        savedBytes = saved.size();
    }
    for (const DocumentNode& entry : nodes) delete entry.node;
    state.counters["nodes"] = static_cast<double>(nodes.size());
    state.counters["parse ms"] = Median(parseMs);
    state.counters["save ms"] = Median(saveMs);
    state.counters["save/parse"] = Median(ratios);
    state.counters["cpu save/parse"] = Median(cpuRatios);
    state.counters["save/parse saved"] = Median(savedRatios);
    state.counters["new text save/parse"] = Median(freshRatios);
    state.counters["text B/node"] = static_cast<double>(text.size()) / NodeCount;
    state.counters["saved B/node"] = static_cast<double>(savedBytes) / NodeCount;
}

void BM_RapidJSONParseOnly(benchmark::State& state) {
    const std::string& text = GeneratedDocument();
    for (auto _ : state) ParseWithRapidJSON(text);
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
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);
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
