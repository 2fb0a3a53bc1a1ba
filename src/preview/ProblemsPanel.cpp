/*
 * Rebuilds the whole panel each frame from the log's entries, and leaves before opening a window
 * when there are none. Each entry becomes a coloured heading that can be hovered and clicked,
 * followed by its details in grey. The one member kept between frames is the text last copied,
 * which the tooltip compares with the entry's own place to choose its wording.
 */
#include "preview/ProblemsPanel.h"

#include <imgui.h>

#include <algorithm>

#include "preview/ProblemLog.h"

namespace {

constexpr float EdgeGap = 8.0f;  // pixels between the panel and the window's edges
constexpr float MaxWidth = 520.0f;
constexpr ImGuiWindowFlags PanelFlags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                        ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoFocusOnAppearing |
                                        ImGuiWindowFlags_NoNav | ImGuiWindowFlags_AlwaysAutoResize;

const ImVec4 WarningColor(1.0f, 0.85f, 0.3f, 1.0f);
const ImVec4 ErrorColor(1.0f, 0.4f, 0.35f, 1.0f);
const ImVec4 DetailColor(0.8f, 0.8f, 0.8f, 1.0f);

}  // namespace

void ProblemsPanel::Build(const ProblemLog& problems, float widthPx, float heightPx) {
    if (problems.Entries().empty()) return;
    const float width = std::min(widthPx * 0.45f, MaxWidth);
    // The pivot (1, 0) makes this the position of the window's top-right corner: on a 1280 pixel
    // display the right edge stays at 1272 whatever the width.
    ImGui::SetNextWindowPos(ImVec2(widthPx - EdgeGap, EdgeGap), ImGuiCond_Always,
                            ImVec2(1.0f, 0.0f));
    // Equal least and greatest widths leave only the height to the auto-resize, up to half the
    // display. A 1000 pixel display gives 450, a 1280 pixel one 576, cut to 520.
    ImGui::SetNextWindowSizeConstraints(ImVec2(width, 0.0f), ImVec2(width, heightPx * 0.5f));
    ImGui::SetNextWindowBgAlpha(0.7f);
    ImGui::Begin("Problems", nullptr, PanelFlags);
    ImGui::PushTextWrapPos(0.0f);
    for (const Problem& problem : problems.Entries()) {
        std::string heading = problem.Heading();
        const std::string counts = problem.Counts();
        if (!counts.empty()) heading += "  (" + counts + ")";
        ImGui::TextColored(problem.level == Error ? ErrorColor : WarningColor, "%s",
                           heading.c_str());
        const std::string fileAndLine = problem.FileAndLine();
        // The hover test asks about the item submitted last, so it must come before the details
        // are drawn.
        if (!fileAndLine.empty() && ImGui::IsItemHovered()) {
            if (ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
                ImGui::SetClipboardText(fileAndLine.c_str());
                copied = fileAndLine;
            }
            ImGui::SetTooltip(copied == fileAndLine ? "Copied %s" : "Click to copy %s",
                              fileAndLine.c_str());
        }
        const std::string details = problem.Details();
        if (!details.empty()) ImGui::TextColored(DetailColor, "%s", details.c_str());
    }
    ImGui::PopTextWrapPos();
    ImGui::End();
}
