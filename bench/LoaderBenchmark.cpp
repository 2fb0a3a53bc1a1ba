// Loading a generated document of 100,000 nodes, beside RapidJSON parsing the
// same text alone (the floor no loader can beat). "load/parse" is the ratio.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include <rapidjson/document.h>

#include "document/JSONDeserializer.h"
#include "graph/Node.h"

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

double SecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    const std::string& text = GeneratedDocument();
    double parseSeconds = 0;
    double loadSeconds = 0;
    for (auto _ : state) {
        auto parseStart = std::chrono::steady_clock::now();
        {
            rapidjson::Document json;
            json.Parse(text.c_str());
            benchmark::DoNotOptimize(json.HasParseError());
        }
        parseSeconds += SecondsSince(parseStart);

        auto loadStart = std::chrono::steady_clock::now();
        JSONDeserializer loader(text.c_str());
        double seconds = SecondsSince(loadStart);
        loadSeconds += seconds;
        state.SetIterationTime(seconds);

        // Loaded nodes live for the run in the player; here they would pile up.
        if (loader.nodesById.size() != NodeCount) state.SkipWithError("nodes missing");
        for (auto& entry : loader.nodesById) delete entry.second;
    }
    state.counters["nodes"] = NodeCount;
    state.counters["parse ms"] = 1000 * parseSeconds / static_cast<double>(state.iterations());
    state.counters["load/parse"] = parseSeconds > 0 ? loadSeconds / parseSeconds : 0;
}

}  // namespace

BENCHMARK(BM_RapidJSONParseOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadDocument)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
