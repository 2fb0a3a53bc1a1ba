// The graph panel's own processor time per frame (building its draw lists,
// read on the thread's clock around its Build) on generated documents shaped
// like those `bench/scale --write nodes` writes: floats, each read by a
// "Floats To Vec3", laid out by the panel's own layout, in a 1920x1080 window
// whose panel fills it. "framed" shows the whole graph (Home), "zoomed" the
// middle of it at 100 %. BM_ZoomedInRatio builds a frame of the 5,000-node and
// of the 500-node document in turn, both zoomed in so that about the same
// number of boxes is visible, and reports their times and the ratio of the
// large to the small: the panel's cost must follow what is visible, not the
// size of the document.
#include <benchmark/benchmark.h>
#include <imgui.h>
#include <time.h>

#include <memory>
#include <string>
#include <vector>

#include "document/LoadDocument.h"
#include "edit/EditSession.h"
#include "graph/Node.h"
#include "preview/GraphLayout.h"
#include "preview/GraphNodeShape.h"
#include "preview/GraphPanel.h"

namespace {

constexpr float DisplayWidth = 1920.0f;
constexpr float DisplayHeight = 1080.0f;

double ThreadCpuSeconds() {
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) * 1e-9;
}

std::string GeneratedDocument(int nodeCount) {
    std::string text = "{\"nodes\": [";
    for (int pair = 0; pair < nodeCount / 2; ++pair) {
        const int value = 2 * pair + 1, vector = 2 * pair + 2;
        if (pair > 0) text += ",";
        text += "{\"node\": \"Float\", \"id\": " + std::to_string(value) +
                ", \"value\": " + std::to_string(pair) + "},";
        text += "{\"node\": \"Floats To Vec3\", \"id\": " + std::to_string(vector) +
                ", \"slots\": {\"X\": {\"default\": 0, \"id\": " + std::to_string(value) + "}}}";
    }
    return text + "]}";
}

// One document in the panel, on an ImGui context of its own.
class PanelScene {
public:
    explicit PanelScene(int nodeCount) : context(ImGui::CreateContext()) {
        ImGui::SetCurrentContext(context);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(DisplayWidth, DisplayHeight);
        io.DeltaTime = 1.0f / 60.0f;
        // As the OpenGL 3 back-end says: a draw list may pass 65,536 vertices.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        std::vector<DocumentNode> loaded;
        LoadDocumentNodes(GeneratedDocument(nodeCount).c_str(), loaded);
        model.Adopt(std::move(loaded));
        directory.Refresh(&model);
        LayOut();
        edits.Attach(&model);
        Frame();
        Frame();
    }
    ~PanelScene() {
        edits.Detach();
        model.Free();
        ImGui::DestroyContext(context);
    }

    // One frame; the seconds of processor time the panel's Build took.
    double Frame() {
        ImGui::SetCurrentContext(context);
        ImGui::NewFrame();
        const PanelContext panelContext{edits, selection, directory, panelEdits, nullptr, true};
        const double start = ThreadCpuSeconds();
        panel.Build(panelContext, nullptr, ImVec2(0, 0), ImVec2(DisplayWidth, DisplayHeight));
        const double spent = ThreadCpuSeconds() - start;
        ImGui::Render();
        return spent;
    }
    void ShowWhole() {
        panel.FrameAll();
        Frame();
    }
    void ZoomIn() {
        panel.FrameAll();
        const Vec2 middle = panel.ScreenToCanvas(ImVec2(DisplayWidth * 0.5f, DisplayHeight * 0.5f));
        panel.ShowAt(middle, 1.0f);
        Frame();
    }
    size_t Drawn() const { return panel.DrawnNodes().size(); }

private:
    void LayOut() {
        std::vector<LayoutBox> boxes;
        std::vector<LayoutEdge> edges;
        const std::vector<DocumentNode>& nodes = model.Nodes();
        for (const DocumentNode& entry : nodes) {
            boxes.push_back(LayoutBox{entry.id, GraphNodeShape::SizeOf(*entry.node)});
            for (const Node* source : directory.SourcesOf(*entry.node))
                edges.push_back(LayoutEdge{directory.IdOf(source), entry.id});
        }
        const std::vector<Vec2> positions = GraphLayout::Arrange(boxes, edges, Vec2());
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].node->SetPosition(positions[i].x, positions[i].y);
    }

    ImGuiContext* context;
    DocumentModel model;
    EditSession edits;
    EditorSelection selection;
    NodeDirectory directory;
    PanelEdits panelEdits;
    GraphPanel panel;
};

void BM_PanelFrame(benchmark::State& state, int nodeCount, bool zoomedIn) {
    PanelScene scene(nodeCount);
    if (zoomedIn) scene.ZoomIn();
    else scene.ShowWhole();
    for (auto _ : state) state.SetIterationTime(scene.Frame());
    state.counters["drawn"] = static_cast<double>(scene.Drawn());
}
BENCHMARK_CAPTURE(BM_PanelFrame, 5000_framed, 5000, false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PanelFrame, 5000_zoomed, 5000, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PanelFrame, 500_zoomed, 500, true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ZoomedInRatio(benchmark::State& state) {
    PanelScene large(5000);
    PanelScene small(500);
    large.ZoomIn();
    small.ZoomIn();
    double largeSeconds = 0.0, smallSeconds = 0.0;
    for (auto _ : state) {
        const double largeFrame = large.Frame();
        const double smallFrame = small.Frame();
        largeSeconds += largeFrame;
        smallSeconds += smallFrame;
        state.SetIterationTime(largeFrame + smallFrame);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["ms_5000"] = largeSeconds * 1000.0 / frames;
    state.counters["ms_500"] = smallSeconds * 1000.0 / frames;
    state.counters["5000/500"] = largeSeconds / smallSeconds;
    state.counters["drawn_5000"] = static_cast<double>(large.Drawn());
    state.counters["drawn_500"] = static_cast<double>(small.Drawn());
}
BENCHMARK(BM_ZoomedInRatio)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
