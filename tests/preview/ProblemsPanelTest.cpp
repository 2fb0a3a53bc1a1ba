// The problems panel driven through Dear ImGui's input state, without a
// window: a click on an entry whose place is a line of a file copies
// "FILE:LINE" to the clipboard, and a click on another entry copies nothing.
#include "preview/ProblemsPanel.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "preview/ProblemLog.h"
#include "support/HeadlessImGui.h"

namespace {

constexpr float WidthPx = 1280.0f;
constexpr float HeightPx = 720.0f;
const char Untouched[] = "untouched";

TEST(ProblemsPanel, AClickOnAnEntryCopiesItsFileAndLine) {
    struct Case {
        const char* logged;
        const char* copied;  // the clipboard after the click
    };
    const Case cases[] = {
        {"[R():2]: engine/main/material/solid/solidPass-fragment.shader:39:50: error: syntax "
         "error, unexpected ';'",
         "engine/main/material/solid/solidPass-fragment.shader:39"},
        {"[L():9]: demo.vtr:4:7: nodes[2] (id 3)\nClip Length is negative", "demo.vtr:4"},
        {"[R():2]: demo.vtr: stub \"glow\" line 3:7: error: syntax error", Untouched},
        {"[P():5]: No shader stub 'glow' in the library.", Untouched},
    };
    for (const Case& c : cases) {
        HeadlessImGui imgui(WidthPx, HeightPx);
        ImGui::SetClipboardText(Untouched);
        ProblemLog problems;
        problems.Add(Error, c.logged);
        ProblemsPanel panel;
        const auto build = [&] { panel.Build(problems, WidthPx, HeightPx); };
        imgui.Frame(build);
        imgui.Frame(build);  // a self-sizing window settles on its second frame
        const ImGuiWindow* window = ImGui::FindWindowByName("Problems");
        ASSERT_NE(window, nullptr) << c.logged;
        const ImVec2 entry = window->DC.CursorStartPos;
        imgui.Click(entry.x + 4.0f, entry.y + 4.0f, build);
        EXPECT_STREQ(ImGui::GetClipboardText(), c.copied) << c.logged;
        EXPECT_EQ(panel.Copied(), c.copied == std::string(Untouched) ? "" : c.copied) << c.logged;
    }
}

TEST(ProblemsPanel, DrawsNothingWithoutProblems) {
    HeadlessImGui imgui(WidthPx, HeightPx);
    ProblemLog problems;
    ProblemsPanel panel;
    imgui.Frame([&] { panel.Build(problems, WidthPx, HeightPx); });
    EXPECT_EQ(ImGui::FindWindowByName("Problems"), nullptr);
}

}  // namespace
