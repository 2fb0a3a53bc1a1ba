// Importing a 200,000-triangle model (an OBJ grid with texture coordinates and
// normals, made here) and loading the document saved with it, beside Assimp
// reading the same file with the same post-processing alone, in the same run:
// "import/assimp" is the median of the per-run ratios of elapsed time, and
// the goal is at most 2; "cpu import/assimp" the same for the thread's
// processor time, which other programs on a shared machine disturb less. The import's time is everything an author waits for:
// reading and converting the model, ordering its indices, writing the
// fragment, the loader's check of it, merging it into a starter document,
// saving that canonically and loading the saved file as the player would.
#include <benchmark/benchmark.h>

#include <time.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands/OffscreenEngine.h"
#include "commands/StarterDocuments.h"
#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "import/FragmentMerge.h"
#include "import/Importer.h"
#include "system/System.h"

namespace fs = std::filesystem;

namespace {

constexpr int Columns = 400;
constexpr int Rows = 250;  // 400 × 250 quads: 200,000 triangles

// A rippled grid, one vertex per corner, so Assimp has vertices to join.
void WriteGridObj(const std::string& path) {
    std::ofstream out(path);
    out << "o grid\n";
    char line[256];
    for (int row = 0; row <= Rows; ++row)
        for (int column = 0; column <= Columns; ++column) {
            std::snprintf(line, sizeof line, "v %g %g %g\nvt %g %g\nvn 0 1 0\n", column * 0.05,
                          0.1 * ((row + column) % 7), row * 0.05, double(column) / Columns,
                          double(row) / Rows);
            out << line;
        }
    for (int row = 0; row < Rows; ++row)
        for (int column = 0; column < Columns; ++column) {
            const int a = row * (Columns + 1) + column + 1;  // OBJ counts from 1
            const int b = a + 1, c = a + Columns + 2, d = a + Columns + 1;
            std::snprintf(line, sizeof line,
                          "f %d/%d/%d %d/%d/%d %d/%d/%d\nf %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a,
                          b, b, b, c, c, c, a, a, a, c, c, c, d, d, d);
            out << line;
        }
}

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since)
        .count();
}

double ThreadCpuMs() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_ImportModel(benchmark::State& state) {
    OffscreenEngine engine;
    if (!engine.Start(std::string(CADENCE_SOURCE_DIR) + "/production/engine/main/")) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    const fs::path folder = fs::temp_directory_path() / "cadence-import-benchmark";
    fs::create_directories(folder);
    const std::string model = (folder / "grid.obj").string();
    const std::string document = (folder / "demo.vtr").string();
    WriteGridObj(model);
    const std::string starter = StarterDocuments::Demo(64, 120).text;

    std::vector<double> importMs, assimpMs, ratios, cpuRatios;
    size_t savedBytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        double cpuStart = ThreadCpuMs();
        {
            Assimp::Importer importer;
            const aiScene* scene = importer.ReadFile(model, Importer::ReadFlags());
            benchmark::DoNotOptimize(scene);
        }
        assimpMs.push_back(Milliseconds(start));
        const double assimpCpuMs = ThreadCpuMs() - cpuStart;

        start = std::chrono::steady_clock::now();
        cpuStart = ThreadCpuMs();
        const ImportResult imported = Importer::ImportFile("", model);
        if (!imported.imported) {
            state.SkipWithError(imported.refusal.c_str());
            break;
        }
        const FragmentMergeResult merged =
            MergeFragment(starter, imported.fragment, imported.group, 11);
        std::vector<DocumentNode> nodes;
        LoadDocumentNodes(merged.text.c_str(), nodes, "demo.vtr");
        std::string error;
        SaveDocumentFile(document, nodes, error);
        FreeDocumentNodes(nodes);
        std::unique_ptr<char[]> saved = System::ReadFile(System::ToWide(document), &savedBytes);
        LoadDocumentNodes(saved.get(), nodes, "demo.vtr");
        FreeDocumentNodes(nodes);
        importMs.push_back(Milliseconds(start));
        ratios.push_back(importMs.back() / assimpMs.back());
        cpuRatios.push_back((ThreadCpuMs() - cpuStart) / assimpCpuMs);
    }
    state.counters["assimp ms"] = Median(assimpMs);
    state.counters["import ms"] = Median(importMs);
    state.counters["import/assimp"] = Median(ratios);
    state.counters["cpu import/assimp"] = Median(cpuRatios);
    state.counters["saved MB"] = double(savedBytes) / 1e6;
    fs::remove_all(folder);
}
BENCHMARK(BM_ImportModel)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
