/*
 * Draws a pop-up list of node classes, narrowed by typing, and hands back the class and slot
 * picked. Open resets the filter and the highlight; each Build call then reads typed characters
 * and keys, works out the list again through Offered and draws it. Build returns true only on the
 * call where a row is picked; a pick, Escape or a click outside closes the menu.
 */
#include "preview/AddNodeMenu.h"

#include <algorithm>
#include <cctype>

#include "platform/ImGuiLayer.h"

namespace {

constexpr int VisibleRows = 12;

std::string Lowered(const std::string& text) {
    std::string lowered = text;
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool Pressed(OverlayKey key) { return ImGui::IsKeyPressed(ImGuiLayer::KeyIndex(key), true); }

}  // namespace

// Matching ignores case: for the filter "mix", Mix comes first, then Mixer, then Remix, and the
// stable sort keeps catalogue order within a rank. An empty filter is found at position 0, so
// every fitting class is offered in catalogue order.
std::vector<MenuChoice> AddNodeMenu::Offered(const std::vector<CatalogueClass>& catalogue,
                                             const std::string& filter, const ClassFit& fit) {
    const std::string wanted = Lowered(filter);
    std::vector<std::pair<int, MenuChoice>> ranked;  // 0 exact, 1 begins, 2 contains
    for (const CatalogueClass& candidate : catalogue) {
        bool fits = false;
        const std::string slot = fit.SlotFor(candidate, fits);
        if (!fits) continue;
        const std::string name = Lowered(candidate.name);
        const size_t at = name.find(wanted);
        if (at == std::string::npos) continue;
        const int rank = name == wanted ? 0 : at == 0 ? 1 : 2;
        ranked.push_back({rank, MenuChoice{candidate.name, slot}});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<MenuChoice> offered;
    for (auto& entry : ranked) offered.push_back(std::move(entry.second));
    return offered;
}

void AddNodeMenu::Open(ImVec2 screenPosition, const ClassFit& classFit) {
    open = true;
    justOpened = true;
    position = screenPosition;
    fit = classFit;
    filter.clear();
    highlighted = 0;
}

bool AddNodeMenu::Build(MenuChoice& choice) {
    if (!open) return false;
    const bool opening = justOpened;
    justOpened = false;
    // The menu reads typed characters itself rather than through a text field,
    // so that nothing typed between the key that opened it and its first drawn
    // frame is lost.
    ImGuiIO& io = ImGui::GetIO();
    const std::string before = filter;
    for (ImWchar typed : io.InputQueueCharacters)
        if (typed >= 32 && typed < 127) filter += static_cast<char>(typed);
    // Emptied so that a text field built later in the frame does not take the same characters.
    io.InputQueueCharacters.resize(0);
    if (Pressed(OverlayKey::Backspace) && !filter.empty()) filter.pop_back();
    // A changed filter gives a different list, where the old row number would mean another class.
    if (filter != before) highlighted = 0;
    shown = Offered(NodeCatalogue::Classes(), filter, fit);

    ImGui::SetNextWindowPos(position);
    if (opening) ImGui::SetNextWindowFocus();
    ImGui::Begin("Add node", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                     ImGuiWindowFlags_NoNav);
    ImGui::Text("Add: %s_", filter.c_str());
    ImGui::Separator();
    const int count = static_cast<int>(shown.size());
    if (Pressed(OverlayKey::Down)) highlighted = std::min(highlighted + 1, count - 1);
    if (Pressed(OverlayKey::Up)) highlighted = std::max(highlighted - 1, 0);
    // With no rows, count - 1 is -1 and the outer max brings the highlight back to 0.
    highlighted = std::max(0, std::min(highlighted, count - 1));
    bool picked = count > 0 && Pressed(OverlayKey::Enter);
    // Keeps the highlight near the middle: with 30 classes and row 20 highlighted, rows 14 to 25
    // show; at row 29 the start stops at 18. A list of 12 or fewer starts at 0.
    const int first = std::max(0, std::min(highlighted - VisibleRows / 2, count - VisibleRows));
    for (int i = first; i < std::min(count, first + VisibleRows); ++i) {
        if (ImGui::Selectable(shown[i].className.c_str(), i == highlighted)) {
            highlighted = i;
            picked = true;
        }
    }
    if (count == 0) ImGui::TextDisabled("no class fits");
    // The click that opened the menu is no click elsewhere.
    const bool clickedElsewhere =
        !opening && ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
        !ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
    ImGui::End();
    if (picked) choice = shown[highlighted];
    if (picked || clickedElsewhere || Pressed(OverlayKey::Escape)) open = false;
    return picked;
}
