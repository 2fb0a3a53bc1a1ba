/*
 * Turns the frames bracketed by BeginFrame and EndFrame into a window with a graph, a span table
 * and lines on shader builds. Whether a profiler exists is the switch for everything: without one,
 * the frame calls and Build return at once. EndFrame moves finished span times from the profiler
 * into the statistics, and Build reads them from there, so the drawing code never measures
 * anything. SetTiming creates and destroys the profiler together with the statistics gathered from
 * it.
 */
#include "preview/ProfilerPanel.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>

#include "render/FrameProfiler.h"

namespace {

constexpr float GraphHeight = 90.0f;
constexpr float GraphWidth = 420.0f;
constexpr float TableHeight = 320.0f;  // at most; less in a small window
constexpr float IndentPerLevel = 12.0f;
const ImU32 GraphBackground = IM_COL32(20, 20, 20, 200);
const ImU32 FrameLineColor = IM_COL32(120, 200, 255, 255);
const ImU32 TargetLineColor = IM_COL32(90, 220, 90, 200);
const ImU32 SpikeColor = IM_COL32(255, 70, 60, 255);

}  // namespace

// Both are defined here because the header only declares FrameProfiler, and unique_ptr needs the
// complete type to delete it.
ProfilerPanel::ProfilerPanel() = default;
ProfilerPanel::~ProfilerPanel() = default;

void ProfilerPanel::SetTiming(bool on) {
    // While the panel is not wanted, a request to start counts as a request to stop, so hiding the
    // panel ends timing at the next call, whatever is passed.
    on = on && wanted;
    if (on == Timing()) return;
    if (on) {
        profiler = std::make_unique<FrameProfiler>();
        profiler->Activate();
    } else {
        profiler.reset();  // deactivates it and frees its queries
        // The totals are indexed by span id, and those ids refer to the span list of the profiler
        // just freed, so they must not outlive it.
        stats.Clear();
    }
}

void ProfilerPanel::Restart() {
    if (!Timing()) return;
    // Going through off is needed: SetTiming(true) alone returns early while timing runs.
    SetTiming(false);
    SetTiming(true);
}

void ProfilerPanel::BeginFrame(double beat) {
    if (profiler) profiler->BeginFrame(beat);
}

void ProfilerPanel::EndFrame(double nowMs, double frameMs) {
    if (!profiler) return;
    profiler->EndFrame();
    profiler->Collect();
    // Any number of frames may have finished by now, none included. Their spans and the frame time
    // added below are stored apart and are not matched to each other.
    for (const FrameTimes& times : profiler->TakeFinished()) stats.AddSpans(times);
    stats.AddFrameTime(nowMs, frameMs);
}

void ProfilerPanel::BuildGraph() {
    const std::vector<double> times = stats.FrameTimesMs();
    const double target = ProfilerStats::TargetFrameMs;
    // The scale reaches at least twice the target (33.3 ms), which puts the target line at half
    // height. A 50 ms frame stretches it to 55 ms, and the line sinks to about 30 percent.
    double top = target * 2.0;
    for (double ms : times) top = std::max(top, ms * 1.1);
    ImGui::Text("frame time, last %.0f s: median %.1f ms (target %.1f ms)",
                ProfilerStats::HistorySeconds, stats.MedianFrameMs(), target);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    // Drawing through the draw list does not move the layout cursor; this item reserves the
    // graph's space so that the table starts below it.
    ImGui::InvisibleButton("frame times", ImVec2(GraphWidth, GraphHeight));
    ImDrawList* draw = ImGui::GetWindowDrawList();
    draw->AddRectFilled(origin, ImVec2(origin.x + GraphWidth, origin.y + GraphHeight),
                        GraphBackground);
    // Screen y grows downwards, so 0 ms lies on the bottom edge and top on the upper one.
    auto yOf = [&](double ms) {
        return origin.y + GraphHeight - static_cast<float>(ms / top) * GraphHeight;
    };
    const float targetY = yOf(target);
    draw->AddLine(ImVec2(origin.x, targetY), ImVec2(origin.x + GraphWidth, targetY),
                  TargetLineColor);
    // One sample makes no line, and the step below would divide by zero.
    if (times.size() < 2) return;
    // Samples are spaced by index, not by time: 301 of them lie 1.4 pixels apart.
    const float step = GraphWidth / static_cast<float>(times.size() - 1);
    for (size_t i = 0; i < times.size(); ++i) {
        const ImVec2 point(origin.x + step * static_cast<float>(i), yOf(times[i]));
        if (i > 0)
            draw->AddLine(ImVec2(origin.x + step * static_cast<float>(i - 1), yOf(times[i - 1])),
                          point, FrameLineColor);
        if (stats.IsSpike(times[i])) draw->AddCircleFilled(point, 3.0f, SpikeColor);
    }
}

void ProfilerPanel::BuildTable() {
    // Needs a profiler; Build has checked for one before calling.
    const std::vector<SpanRow> rows = stats.Rows(profiler->Spans());
    if (rows.empty()) {
        ImGui::TextUnformatted("no span timed yet");
        return;
    }
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_ScrollY | ImGuiTableFlags_SizingFixedFit;
    // Clear of the timeline along the window's bottom.
    const float height =
        std::max(80.0f, std::min(TableHeight, ImGui::GetIO().DisplaySize.y * 0.5f - GraphHeight));
    // EndTable may only be called when BeginTable returned true, hence the plain return.
    if (!ImGui::BeginTable("spans", 7, flags, ImVec2(0.0f, height))) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("span (ms)", ImGuiTableColumnFlags_WidthStretch);
    for (const char* column :
         {"GPU last", "GPU avg", "GPU worst", "CPU last", "CPU avg", "CPU worst"})
        ImGui::TableSetupColumn(column);
    ImGui::TableHeadersRow();
    // Rows come nested: a closed node hides the rows below it.
    int hiddenBelow = -1;
    // hiddenBelow is the depth of the closed node being skipped, or -1. With depths 0, 1, 2, 1 and
    // the first depth 1 closed, the 2 is skipped and the next 1 shows again.
    for (const SpanRow& row : rows) {
        if (hiddenBelow >= 0 && row.depth > hiddenBelow) continue;
        hiddenBelow = -1;
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        // The span id keeps the open state of rows with equal names apart.
        ImGui::PushID(row.span);
        // Children directly follow their parent, so a deeper next row proves there are some. The
        // last row is ruled out first, as nothing lies behind it.
        const bool hasChildren = &row != &rows.back() && (&row + 1)->depth > row.depth;
        // The nodes push no indent of their own (NoTreePushOnOpen), so the depth is applied by
        // hand and taken back before the number columns.
        ImGui::Indent(static_cast<float>(row.depth) * IndentPerLevel);
        // Leaves are tree nodes too, so that every name of a level lines up.
        const ImGuiTreeNodeFlags nodeFlags = ImGuiTreeNodeFlags_NoTreePushOnOpen |
                                             ImGuiTreeNodeFlags_DefaultOpen |
                                             (hasChildren ? 0 : ImGuiTreeNodeFlags_Leaf);
        const bool open = ImGui::TreeNodeEx(row.name.c_str(), nodeFlags);
        ImGui::Unindent(static_cast<float>(row.depth) * IndentPerLevel);
        ImGui::PopID();
        if (!open) hiddenBelow = row.depth;
        for (double value : {row.lastGpuMs, row.averageGpuMs, row.worstGpuMs, row.lastCpuMs,
                             row.averageCpuMs, row.worstCpuMs}) {
            ImGui::TableNextColumn();
            ImGui::Text("%7.2f", value);
        }
    }
    ImGui::EndTable();
}

// Uses only its arguments and no ImGui call, so it works without a window. A line longer than the
// buffer is cut at 511 characters, not overrun.
std::vector<std::string> ProfilerPanel::ShaderBuildLines(
    const std::vector<PassBuildQueue::BuildTime>& underWay,
    const std::vector<PassBuildQueue::BuildTime>& lastSwitch) {
    std::vector<std::string> lines;
    char line[512];
    if (!underWay.empty()) {
        std::snprintf(line, sizeof line,
                      "building %zu program%s beside the frames:", underWay.size(),
                      underWay.size() == 1 ? "" : "s");
        lines.push_back(line);
    }
    for (const PassBuildQueue::BuildTime& build : underWay) {
        std::snprintf(line, sizeof line, "  %s, for %.0f ms", build.pass.c_str(),
                      build.milliseconds);
        lines.push_back(line);
    }
    if (!lastSwitch.empty()) {
        std::snprintf(line, sizeof line, "last switch, %zu program%s:", lastSwitch.size(),
                      lastSwitch.size() == 1 ? "" : "s");
        lines.push_back(line);
    }
    for (const PassBuildQueue::BuildTime& build : lastSwitch) {
        std::snprintf(line, sizeof line, "  %s: %.1f ms%s", build.pass.c_str(), build.milliseconds,
                      build.failed ? ", failed (the old program draws on)" : "");
        lines.push_back(line);
    }
    return lines;
}

void ProfilerPanel::Build() {
    if (!profiler) return;
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // The position applies at first use only, so the window can be dragged; as its settings are
    // not saved, it starts here again in the next run.
    ImGui::SetNextWindowPos(ImVec2(display.x * 0.5f, 8.0f), ImGuiCond_FirstUseEver,
                            ImVec2(0.5f, 0.0f));
    ImGui::SetNextWindowBgAlpha(0.75f);
    ImGui::Begin("Profiler (F3)", nullptr,
                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                     ImGuiWindowFlags_AlwaysAutoResize);
    BuildGraph();
    BuildTable();
    const PassBuildQueue& builds = PassBuildQueue::Instance();
    for (const std::string& line : ShaderBuildLines(builds.UnderWay(), builds.LastSwitch()))
        ImGui::TextUnformatted(line.c_str());
    if (profiler->DroppedFrames() > 0)
        ImGui::Text("%llu frames lost their GPU times (the GPU fell behind)",
                    static_cast<unsigned long long>(profiler->DroppedFrames()));
    ImGui::End();
}
