// How the cost of a production grows with each count a document can grow in.
// For every dimension it adds N elements to the bundled production's document
// (clips, keys, drawables, nodes, passes, textures, meshes) at three sizes, loads
// the text, evaluates it and renders a frame, and reports per added element:
// the load, the first frame (the evaluation pass included), a steady frame (the
// quickest of several), freeing the document again (what the preview does on each
// save) and the heap the load kept. Per-element times are the difference to the
// bundled production alone, measured between those runs, divided by N; each
// figure is the quickest of a few runs (--repeat; the largest size runs 3 times)
// after one uncounted run of that size, and may come out a little below zero
// where a dimension costs nothing. The
// last line names the dimension and column whose per-element time grew most
// from the smallest size to the largest, with that ratio; a column whose
// difference at the largest size is under NoiseMs in all is flat and not
// compared.
//
// Run it in the production's folder (bench/scale does):
//   cadence-scale [--sizes A,B,C] [--only NAME[,NAME...]] [--repeat N]
//   cadence-scale --write NAME N FILE   writes one generated document and ends
// Dimension names: clips, track, keys, drawables, children, nodes, fanout,
// passes, textures, meshes.
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "ProcessCpuTime.h"
#include "animation/TimeListeners.h"
#include "app/ProductionFiles.h"
#include "app/ProductionSession.h"
#include "document/LoadDocument.h"
#include "graph/Document.h"
#include "graph/Node.h"
#include "platform/SdlWindow.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "scene/MovieNode.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {

using Json = rapidjson::Document;
using JsonValue = rapidjson::Value;

// Times are the CPU time of the whole process, every thread (the software
// renderer's too) and the kernel's work for it (page faults) included. On a
// shared machine the time on the wall also counts the other programs that ran
// while this one waited for a core, which at the smallest sizes is many times
// the difference being measured.
struct ProcessCpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<ProcessCpuClock>;
    static constexpr bool is_steady = true;
    static time_point now() { return time_point(ProcessCpuTime()); }
};
using Clock = ProcessCpuClock;

// The frames are drawn at beat 4, where the bundled production shows its first
// scene; steady frames step on from there.
constexpr float FrameBeat = 4.0f;
constexpr float SteadyStep = 0.05f;
constexpr int SteadyFrames = 9;
constexpr int LargestSizeRuns = 3;  // its runs take longest, and its differences are large
constexpr double NoiseMs = 20.0;    // a difference below this, in all, is flat

double Milliseconds(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double HeapInUse() {
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd);
}

// The bundled document, with helpers that add nodes to it.
class Production {
public:
    explicit Production(const char* text) {
        json.Parse(text);
        for (JsonValue& node : Nodes().GetArray())
            nextId = std::max(nextId, node["id"].GetInt() + 1);
    }

    JsonValue& Nodes() { return json["nodes"]; }
    rapidjson::Document::AllocatorType& Allocator() { return json.GetAllocator(); }

    // The first node of a class, or one by id.
    JsonValue& First(const char* nodeClass) {
        for (JsonValue& node : Nodes().GetArray())
            if (std::strcmp(node["node"].GetString(), nodeClass) == 0) return node;
        std::fprintf(stderr, "The bundled document has no %s node\n", nodeClass);
        std::exit(1);
    }
    JsonValue& ById(int id) {
        for (JsonValue& node : Nodes().GetArray())
            if (node["id"].GetInt() == id) return node;
        std::fprintf(stderr, "The bundled document has no node %d\n", id);
        std::exit(1);
    }

    // A new node of a class with a fresh id, appended; its slots object is empty.
    JsonValue& Add(const char* nodeClass) {
        JsonValue node(rapidjson::kObjectType);
        node.AddMember("node", JsonValue(nodeClass, Allocator()), Allocator());
        node.AddMember("id", nextId++, Allocator());
        node.AddMember("slots", JsonValue(rapidjson::kObjectType), Allocator());
        Nodes().PushBack(node, Allocator());
        return Nodes()[Nodes().Size() - 1];
    }
    // A copy of an existing node under a fresh id.
    JsonValue& Copy(const JsonValue& original) {
        JsonValue node(original, Allocator());
        node["id"].SetInt(nextId++);
        Nodes().PushBack(node, Allocator());
        return Nodes()[Nodes().Size() - 1];
    }

    static int Id(const JsonValue& node) { return node["id"].GetInt(); }

    // slot = {"default": value}, or with a connection {"default": value, "id": source}.
    void SetDefault(JsonValue& node, const char* slot, double value) {
        JsonValue entry(rapidjson::kObjectType);
        entry.AddMember("default", value, Allocator());
        SetSlot(node, slot, entry);
    }
    void Connect(JsonValue& node, const char* slot, int source) {
        JsonValue entry(source);
        SetSlot(node, slot, entry);
    }
    // A value slot keeps its default beside the connection.
    void ConnectValue(JsonValue& node, const char* slot, int source) {
        JsonValue entry(rapidjson::kObjectType);
        entry.AddMember("default", 0, Allocator());
        entry.AddMember("id", source, Allocator());
        SetSlot(node, slot, entry);
    }
    // Appends source to the id list of a multi slot, making the list if needed.
    void Append(JsonValue& node, const char* slot, int source) {
        JsonValue& slots = node["slots"];
        if (!slots.HasMember(slot))
            slots.AddMember(JsonValue(slot, Allocator()), JsonValue(rapidjson::kArrayType),
                            Allocator());
        slots[slot].PushBack(source, Allocator());
    }
    // A new graph listed by the document, for nodes nothing else reaches.
    JsonValue& AddGraph() {
        JsonValue& graph = Add("Graph");
        Append(First("Document"), "graphs", Id(graph));
        return Nodes()[Nodes().Size() - 1];
    }

    std::string Text() const {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        json.Accept(writer);
        return buffer.GetString();
    }

private:
    void SetSlot(JsonValue& node, const char* slot, JsonValue& entry) {
        JsonValue& slots = node["slots"];
        if (slots.HasMember(slot)) slots[slot] = entry;
        else slots.AddMember(JsonValue(slot, Allocator()), entry, Allocator());
    }

    Json json;
    int nextId = 0;
};

// Adds count elements of one dimension to a production.
using Generator = std::function<void(Production&, int count)>;

struct Dimension {
    const char* name;
    const char* description;
    Generator generate;
    std::vector<int> sizes;  // the default sizes, within the document limit
};

// One clip showing scene, listed by movie.
void AddClip(Production& production, int scene, int movie, double start, double length, int track) {
    JsonValue& clip = production.Add("Clip");
    const int id = Production::Id(clip);
    production.Connect(clip, "scene", scene);
    production.SetDefault(clip, "Start time", start);
    production.SetDefault(clip, "Clip Length", length);
    production.SetDefault(clip, "Track", track);
    production.Append(production.ById(movie), "clips", id);
}

// Clips after the movie's end, over all eight tracks, listed latest first:
// never active at FrameBeat.
void AddClips(Production& production, int count) {
    const int scene = Production::Id(production.First("Scene"));
    const int movie = Production::Id(production.First("Movie"));
    for (int i = 0; i < count; ++i)
        AddClip(production, scene, movie, 1000.0 + (count - i) * 0.5, 0.5,
                i % MovieNode::TrackCount);
}

// Clips on one track, listed latest first, that all start before FrameBeat and
// end before it, so that every frame walks past them all.
void AddTrackClips(Production& production, int count) {
    const int scene = Production::Id(production.First("Scene"));
    const int movie = Production::Id(production.First("Movie"));
    for (int i = 0; i < count; ++i) AddClip(production, scene, movie, -1.0 - i * 0.001, 0.0005, 0);
}

// One spline with count base keys, a key every 0.01 beats, that shakes the
// first scene's camera.
void AddKeys(Production& production, int count) {
    auto& allocator = production.Allocator();
    JsonValue& spline = production.Add("Float Spline");
    JsonValue keys(rapidjson::kArrayType);
    for (int i = 0; i < count; ++i) {
        JsonValue key(rapidjson::kObjectType);
        key.AddMember("time", i * 0.01, allocator);
        key.AddMember("value", ((i * 7919) % 1000) * 0.001, allocator);
        key.AddMember("autotangent", i % 3 != 0, allocator);
        key.AddMember("breakpoint", false, allocator);
        key.AddMember("linear", i % 5 == 0, allocator);
        keys.PushBack(key, allocator);
    }
    spline.AddMember("base", keys, allocator);
    const int id = Production::Id(spline);
    production.AddGraph();
    production.Append(production.Nodes()[production.Nodes().Size() - 1], "nodes", id);
    JsonValue& camera = production.ById(production.First("Scene")["slots"]["Camera"].GetInt());
    production.ConnectValue(camera, "Shake", id);
}

// count drawables drawing the bundled production's smallest mesh with its first
// solid material; with parent, as the children of one new drawable in the first
// scene, otherwise each in the first scene itself.
void AddDrawables(Production& production, int count, bool asChildren) {
    int mesh = -1, smallest = 0;
    for (JsonValue& node : production.Nodes().GetArray())
        if (std::strcmp(node["node"].GetString(), "Static Mesh") == 0 &&
            (mesh < 0 || node["vertexcount"].GetInt() < smallest)) {
            mesh = Production::Id(node);
            smallest = node["vertexcount"].GetInt();
        }
    const int material = Production::Id(production.First("Solid Material"));
    const int scene = Production::Id(production.First("Scene"));
    int parent = scene;
    if (asChildren) {
        JsonValue& root = production.Add("Drawable");
        parent = Production::Id(root);
        production.Append(production.ById(scene), "Drawables", parent);
    }
    for (int i = 0; i < count; ++i) {
        JsonValue& drawable = production.Add("Drawable");
        const int id = Production::Id(drawable);
        production.Connect(drawable, "Mesh", mesh);
        production.Connect(drawable, "Material", material);
        production.SetDefault(drawable, "Scale", -4);
        production.Append(production.ById(parent), asChildren ? "Children" : "Drawables", id);
    }
}

// count nodes in one graph: floats, each read by a Floats To Vec3.
void AddGraphNodes(Production& production, int count) {
    production.AddGraph();
    const rapidjson::SizeType graph = production.Nodes().Size() - 1;
    for (int i = 0; i + 1 < count; i += 2) {
        JsonValue& value = production.Add("Float");
        value.AddMember("value", i * 0.5, production.Allocator());
        const int source = Production::Id(value);
        JsonValue& vector = production.Add("Floats To Vec3");
        production.ConnectValue(vector, "X", source);
        const int target = Production::Id(vector);
        production.Append(production.Nodes()[graph], "nodes", source);
        production.Append(production.Nodes()[graph], "nodes", target);
    }
}

// One float read by count Floats To Vec3 nodes: a node with count dependents.
void AddFanOut(Production& production, int count) {
    production.AddGraph();
    const rapidjson::SizeType graph = production.Nodes().Size() - 1;
    JsonValue& value = production.Add("Float");
    value.AddMember("value", 2.5, production.Allocator());
    const int source = Production::Id(value);
    production.Append(production.Nodes()[graph], "nodes", source);
    for (int i = 1; i < count; ++i) {
        JsonValue& vector = production.Add("Floats To Vec3");
        production.ConnectValue(vector, "X", source);
        production.Append(production.Nodes()[graph], "nodes", Production::Id(vector));
    }
}

// count / 3 passes, each with its own two stubs copied from the bundled
// production's first pass (their inputs shared): count nodes in all.
void AddPasses(Production& production, int count) {
    JsonValue& original = production.First("Pass");
    const int vertex = original["slots"]["Vertex shader"].GetInt();
    const int fragment = original["slots"]["Fragment shader"].GetInt();
    const JsonValue pass(original, production.Allocator());
    const JsonValue vertexStub(production.ById(vertex), production.Allocator());
    const JsonValue fragmentStub(production.ById(fragment), production.Allocator());
    production.AddGraph();
    const rapidjson::SizeType graph = production.Nodes().Size() - 1;
    for (int i = 0; i + 2 < count; i += 3) {
        const int newVertex = Production::Id(production.Copy(vertexStub));
        const int newFragment = Production::Id(production.Copy(fragmentStub));
        JsonValue& copy = production.Copy(pass);
        production.Connect(copy, "Vertex shader", newVertex);
        production.Connect(copy, "Fragment shader", newFragment);
        production.Append(production.Nodes()[graph], "nodes", Production::Id(copy));
    }
}

// count 2x2 textures in one graph.
void AddTextures(Production& production, int count) {
    production.AddGraph();
    const rapidjson::SizeType graph = production.Nodes().Size() - 1;
    auto& allocator = production.Allocator();
    for (int i = 0; i < count; ++i) {
        JsonValue& texture = production.Add("Texture");
        texture.AddMember("width", 2, allocator);
        texture.AddMember("height", 2, allocator);
        texture.AddMember("type", "RGBA8", allocator);
        texture.AddMember("base64", "AAAA/wAA//8A/wD//wAA/w==", allocator);
        production.Append(production.Nodes()[graph], "nodes", Production::Id(texture));
    }
}

// count copies of the bundled production's smallest mesh in one graph.
void AddMeshes(Production& production, int count) {
    const JsonValue* smallest = nullptr;
    for (JsonValue& node : production.Nodes().GetArray())
        if (std::strcmp(node["node"].GetString(), "Static Mesh") == 0 &&
            (!smallest || node["vertexcount"].GetInt() < (*smallest)["vertexcount"].GetInt()))
            smallest = &node;
    const JsonValue mesh(*smallest, production.Allocator());
    production.AddGraph();
    const rapidjson::SizeType graph = production.Nodes().Size() - 1;
    for (int i = 0; i < count; ++i)
        production.Append(production.Nodes()[graph], "nodes",
                          Production::Id(production.Copy(mesh)));
}

std::vector<Dimension> Dimensions() {
    const std::vector<int> large = {1000, 10000, 100000};
    // Every drawable is drawn twice a frame, which the software renderer takes
    // its time over; every pass builds its shaders once.
    const std::vector<int> drawn = {100, 1000, 10000};
    return {
        {"clips", "clips on the movie (8 tracks, inactive)", AddClips, large},
        {"track", "clips on one track (walked each frame)", AddTrackClips, large},
        {"keys", "keys in a spline component", AddKeys, {3000, 30000, 300000}},
        {"drawables", "drawables in a scene",
         [](Production& p, int n) { AddDrawables(p, n, false); }, drawn},
        {"children", "children of a drawable",
         [](Production& p, int n) { AddDrawables(p, n, true); }, drawn},
        {"nodes", "nodes in a graph (one multi-slot)", AddGraphNodes, large},
        {"fanout", "dependents of one node", AddFanOut, large},
        {"passes", "stubs and passes (3 nodes each)", AddPasses, {300, 3000, 30000}},
        {"textures", "textures (2x2)", AddTextures, large},
        {"meshes", "meshes (6 vertices)", AddMeshes, large},
    };
}

struct Figures {
    double loadMs = 0, firstMs = 0, steadyMs = 0, freeMs = 0, heapBytes = 0;
};

// The quickest of several runs, column by column: on a shared machine the
// other programs only ever add to a time.
Figures Quickest(const std::vector<Figures>& runs) {
    Figures best = runs.front();
    for (const Figures& run : runs) {
        best.loadMs = std::min(best.loadMs, run.loadMs);
        best.firstMs = std::min(best.firstMs, run.firstMs);
        best.steadyMs = std::min(best.steadyMs, run.steadyMs);
        best.freeMs = std::min(best.freeMs, run.freeMs);
        best.heapBytes = std::min(best.heapBytes, run.heapBytes);
    }
    return best;
}

// Loads text, evaluates what the document reaches and renders frames, as the
// player's start-up and frame loop do; then frees every node again.
Figures Measure(const std::string& text, RenderTargets& targets) {
    Figures figures;
    std::vector<Node*> created;
    const double heapBefore = HeapInUse();
    Clock::time_point start = Clock::now();
    Document* document = LoadDocument(text.c_str(), &created, ProductionFiles::Document);
    figures.loadMs = Milliseconds(start);
    figures.heapBytes = HeapInUse() - heapBefore;
    MovieNode* movie = document ? document->movie.Get() : nullptr;
    if (!movie) {
        std::fprintf(stderr, "A generated document did not load\n");
        std::exit(1);
    }

    OpenGLAPI& openGL = *EngineServices::openGL;
    start = Clock::now();
    std::vector<Node*> nodes;
    CollectNodes(document, CollectMode::Inputs, nodes);
    for (Node* node : nodes) node->Evaluate();
    TimeListeners::CallAll(FrameBeat);
    movie->Render(targets, FrameBeat);
    openGL.Finish();
    figures.firstMs = Milliseconds(start);

    std::vector<double> steady;
    for (int frame = 1; frame <= SteadyFrames; ++frame) {
        const float beat = FrameBeat + SteadyStep * static_cast<float>(frame);
        start = Clock::now();
        TimeListeners::CallAll(beat);
        movie->Render(targets, beat);
        openGL.Finish();
        steady.push_back(Milliseconds(start));
    }
    // A frame that another process delayed says nothing of the document.
    figures.steadyMs = *std::min_element(steady.begin(), steady.end());

    start = Clock::now();
    FreeDocumentNodes(created);
    figures.freeMs = Milliseconds(start);
    return figures;
}

std::vector<int> ParseSizes(const char* text) {
    std::vector<int> sizes;
    for (const char* at = text; *at;) {
        char* end = nullptr;
        const long size = std::strtol(at, &end, 10);
        if (end == at || size < 1) return {};
        sizes.push_back(static_cast<int>(size));
        at = *end == ',' ? end + 1 : end;
    }
    return sizes;
}

bool Listed(const std::string& names, const char* name) {
    if (names.empty()) return true;
    const std::string list = "," + names + ",";
    return list.find("," + std::string(name) + ",") != std::string::npos;
}

// The per-element time above the bundled production's, in microseconds.
double PerElement(double ms, double baseMs, int count) { return 1000.0 * (ms - baseMs) / count; }

std::string Cell(double microseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%9.3f", microseconds);
    return text;
}

// Errors only: the table is the output.
void PrintProblems(void*, const LogRecord& record) {
    if (record.level >= Error) std::fprintf(stderr, "%ls\n", record.text);
}

int WriteDocument(const char* name, int count, const char* file, const std::string& base) {
    for (const Dimension& dimension : Dimensions()) {
        if (std::strcmp(dimension.name, name) != 0) continue;
        Production production(base.c_str());
        dimension.generate(production, count);
        const std::string text = production.Text();
        FILE* out = std::fopen(file, "wb");
        if (!out || std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
            std::fprintf(stderr, "Cannot write %s\n", file);
            return 1;
        }
        std::fclose(out);
        return 0;
    }
    std::fprintf(stderr, "No dimension %s\n", name);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    std::string only;
    int repeat = 5;
    std::unique_ptr<char[]> baseText = System::ReadFile(System::ToWide(ProductionFiles::Document));
    if (!baseText) {
        std::fprintf(stderr, "Run it in a production's folder: %s is missing\n",
                     ProductionFiles::Document);
        return 1;
    }
    const std::string base(baseText.get());
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--write" && i + 3 < argc)
            return WriteDocument(argv[i + 1], std::atoi(argv[i + 2]), argv[i + 3], base);
        if (option == "--sizes" && i + 1 < argc) {
            sizes = ParseSizes(argv[++i]);
            if (sizes.size() < 2) {
                std::fprintf(stderr, "--sizes takes two or more counts: 1000,10000,100000\n");
                return 2;
            }
        } else if (option == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (option == "--repeat" && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: cadence-scale [--sizes A,B,C] [--only NAME,...] [--repeat N]\n"
                         "       cadence-scale --write NAME N FILE\n");
            return 2;
        }
    }

    Logger::Instance().AddListener(nullptr, PrintProblems);
    System::ReturnFreedMemoryPromptly();
    SdlWindow window;
    if (!window.Open(WindowMode::Headless)) return 1;
    static ProductionSession session;
    RenderQuality quality;
    quality.anisotropy = 1;
    quality.shadowMapSize = 256;
    quality.sampleCount = 1;
    session.SetQuality(quality);
    if (!session.Open(Vec2(160, 90), window)) {
        session.Close();
        return 1;
    }

    // The first load builds the programs and warms the driver: not counted.
    Measure(base, session.Targets());
    std::printf(
        "per added element, above the bundled production (times in us, heap in bytes);\n"
        "alone: the bundled production's load, first and steady frame beside them\n");
    std::printf("%-10s %8s %9s %9s %9s %9s %9s %10s\n", "dimension", "count", "load", "first",
                "steady", "free", "heap", "doc MB");

    std::string worstName = "none";
    double worstRatio = 0;
    std::string worstColumn;
    for (const Dimension& dimension : Dimensions()) {
        if (!Listed(only, dimension.name)) continue;
        std::printf("%s: %s\n", dimension.name, dimension.description);
        const std::vector<int>& counts = sizes.empty() ? dimension.sizes : sizes;
        std::vector<std::vector<double>> perElement;  // per size: load, first, steady, free
        for (int count : counts) {
            Production production(base.c_str());
            dimension.generate(production, count);
            const std::string text = production.Text();
            if (text.size() > MaxDocumentBytes) {
                std::printf("%-10s %8d   over the document limit\n", dimension.name, count);
                continue;
            }
            // The bundled production alone is measured between the runs, so
            // that both see the machine alike. The first run of a size grows
            // the heap, the driver's pools and the message queue's tables,
            // which later runs of that size find ready: it is not counted, or
            // the first size measured would seem the dearest per element. The
            // smaller sizes are repeated more: their differences are the ones
            // the noise blurs.
            const int runs = count == counts.back() ? LargestSizeRuns : std::max(2, repeat);
            Measure(text, session.Targets());
            std::vector<Figures> all, alone;
            for (int run = 0; run < runs; ++run) {
                alone.push_back(Measure(base, session.Targets()));
                all.push_back(Measure(text, session.Targets()));
            }
            for (int run = runs; run < repeat; ++run)
                alone.push_back(Measure(base, session.Targets()));
            const Figures figures = Quickest(all);
            const Figures baseline = Quickest(alone);
            const std::vector<double> row = {PerElement(figures.loadMs, baseline.loadMs, count),
                                             PerElement(figures.firstMs, baseline.firstMs, count),
                                             PerElement(figures.steadyMs, baseline.steadyMs, count),
                                             PerElement(figures.freeMs, baseline.freeMs, count)};
            perElement.push_back(row);
            std::printf("%-10s %8d %s %s %s %s %9.0f %10.1f  (alone: %.1f %.1f %.1f ms)\n",
                        dimension.name, count, Cell(row[0]).c_str(), Cell(row[1]).c_str(),
                        Cell(row[2]).c_str(), Cell(row[3]).c_str(),
                        (figures.heapBytes - baseline.heapBytes) / count,
                        static_cast<double>(text.size()) / (1024.0 * 1024.0), baseline.loadMs,
                        baseline.firstMs, baseline.steadyMs);
            std::fflush(stdout);
        }
        if (perElement.size() < 2) continue;
        const char* columns[] = {"load", "first frame", "steady frame", "free"};
        for (size_t column = 0; column < 4; ++column) {
            // A column whose whole difference at the largest size is within the
            // noise is flat; a smallest size within the noise counts as 1 ms in all.
            const double largest = perElement.back()[column];
            if (largest * counts.back() < 1000.0 * NoiseMs) continue;
            const double smallest = std::max(perElement.front()[column], 1000.0 / counts.front());
            const double ratio = largest / smallest;
            if (ratio > worstRatio) {
                worstRatio = ratio;
                worstName = dimension.name;
                worstColumn = columns[column];
            }
        }
    }
    if (worstRatio > 0)
        std::printf(
            "worst growth: %s, %s per element x%.2f from the smallest size to the largest\n",
            worstName.c_str(), worstColumn.c_str(), worstRatio);
    else
        std::printf("worst growth: none, every difference at the largest size under %.0f ms\n",
                    NoiseMs);

    session.Close();
    return 0;
}
