/*
 * Draws the outline window anew each frame, as a tree or, while the filter box has text, as a flat
 * list, and changes the shared selection when a row is clicked. For the tree, PlanReveal first
 * compares that selection with the one last revealed and collects the nodes to open; BuildTree
 * then recurses from the movie through SourcesOf and opens them, and Build discards them
 * afterwards. Both ways of drawing record their rows as they go.
 */
#include "preview/OutlinePanel.h"

#include <algorithm>
#include <cctype>

#include "graph/Node.h"
#include "scene/MovieNode.h"

namespace {

constexpr size_t MaxDepth = 64;  // deeper than any real graph: a guard, not a limit

std::string Lowered(const std::string& text) {
    std::string lowered = text;
    // tolower needs a value in the range of unsigned char; where char is signed, a byte above 127
    // would arrive negative.
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

// Appends to path the nodes from node down to target (both included); false when target is
// not below node. searched keeps the nodes already looked under, so shared nodes cost once.
bool FindPath(const NodeDirectory& directory, const Node* node, const Node* target,
              std::unordered_set<const Node*>& searched, std::vector<const Node*>& path) {
    // Besides saving work, this ends the search on a cycle: a node already entered is not entered
    // again.
    if (!searched.insert(node).second) return false;
    path.push_back(node);
    if (node == target) return true;
    for (const Node* source : directory.SourcesOf(*node))
        if (FindPath(directory, source, target, searched, path)) return true;
    path.pop_back();
    return false;
}

}  // namespace

bool OutlinePanel::Matches(const std::string& filter, const std::string& name,
                           const std::string& className) {
    if (filter.empty()) return true;
    const std::string wanted = Lowered(filter);
    return Lowered(name).find(wanted) != std::string::npos ||
           Lowered(className).find(wanted) != std::string::npos;
}

void OutlinePanel::Build(const PanelContext& context, const ImVec2& position, const ImVec2& size) {
    rows.clear();
    ImGui::SetNextWindowPos(position, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(size, ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.8f);
    if (!ImGui::Begin("Outline", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
        // Begin needs its End even when it returns false; rows then stays empty.
        ImGui::End();
        return;
    }
    ImGui::SetNextItemWidth(-1.0f);
    ImGui::InputTextWithHint("##filter", "filter by name or class", filter, sizeof filter);
    // The item rectangle is that of the last item drawn, so this has to follow the filter box
    // directly.
    filterBoxCentre = ImVec2((ImGui::GetItemRectMin().x + ImGui::GetItemRectMax().x) * 0.5f,
                             (ImGui::GetItemRectMin().y + ImGui::GetItemRectMax().y) * 0.5f);
    ImGui::BeginChild("nodes");
    if (filter[0] != '\0') {
        BuildFiltered(context);
    } else if (context.movie) {
        // Not reached while a filter is set, so a selection made in the flat list is revealed once
        // the box is emptied.
        PlanReveal(context);
        openPath.clear();
        BuildTree(context, *context.movie,
                  context.movie->GetName().empty() ? "Movie" : context.movie->GetName());
        // Cleared after one frame, so the author can close a revealed branch again.
        revealPath.clear();
        scrollToSelection = false;
    }
    ImGui::EndChild();
    ImGui::End();
}

void OutlinePanel::BuildFiltered(const PanelContext& context) {
    for (const DocumentNode& entry : context.directory.Nodes()) {
        const std::string className = NodeDirectory::ClassName(*entry.node);
        if (!Matches(filter, entry.node->GetName(), className)) continue;
        rows.push_back(entry.id);
        // Two nodes can share a name and class; the id keeps their rows apart for ImGui.
        ImGui::PushID(entry.id);
        const std::string label = context.directory.Label(*entry.node) + "  (" + className + ")";
        if (ImGui::Selectable(label.c_str(), context.selection.nodeId == entry.id))
            context.selection.SelectNode(entry.id);
        ImGui::PopID();
    }
}

void OutlinePanel::SelectOnClick(const PanelContext& context, int id) {
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen()) context.selection.SelectNode(id);
}

void OutlinePanel::BuildTree(const PanelContext& context, const Node& node,
                             const std::string& label) {
    const int id = context.directory.IdOf(&node);
    rows.push_back(id);
    // A node met again on its own path (a cycle) is shown but not opened.
    const bool onPath = std::find(openPath.begin(), openPath.end(), &node) != openPath.end();
    std::vector<Node*> sources;
    if (!onPath && openPath.size() < MaxDepth) sources = context.directory.SourcesOf(node);
    ImGuiTreeNodeFlags flags = ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth;
    if (sources.empty()) flags |= ImGuiTreeNodeFlags_Leaf;
    if (id != NodeDirectory::NoId && context.selection.nodeId == id)
        flags |= ImGuiTreeNodeFlags_Selected;
    if (revealPath.count(&node)) ImGui::SetNextItemOpen(true);
    const std::string text = label + "  (" + NodeDirectory::ClassName(node) + ")";
    // Each row uses the same id, "node"; the pushed index and the open parents make it unique, so
    // a shared node opens separately in each place. The text goes through %s so that a percent
    // sign in a name is printed as it is.
    const bool open = ImGui::TreeNodeEx("node", flags, "%s", text.c_str());
    if (id != NodeDirectory::NoId) SelectOnClick(context, id);
    if (scrollToSelection && id == context.selection.nodeId) ImGui::SetScrollHereY();
    // A closed row pushed nothing, so it must not reach TreePop; its sources get no rows.
    if (!open) return;
    openPath.push_back(&node);
    const bool isMovie = &node == context.movie;
    for (size_t i = 0; i < sources.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        const std::string childLabel = isMovie
                                           ? NodeDirectory::ClipLabel(*sources[i], context.movie)
                                           : context.directory.Label(*sources[i]);
        BuildTree(context, *sources[i], childLabel);
        ImGui::PopID();
    }
    openPath.pop_back();
    ImGui::TreePop();
}

void OutlinePanel::PlanReveal(const PanelContext& context) {
    const int selected = context.selection.nodeId;
    if (selected == revealedId) return;
    // Noted before the lookups, so a selection is tried once, found or not, and does not pull the
    // view back every frame.
    revealedId = selected;
    const Node* target = context.directory.Find(selected);
    if (!target) return;
    std::unordered_set<const Node*> searched;
    std::vector<const Node*> path;
    // With movie, clip and scene in a line and the scene selected, path holds all three; the movie
    // and the clip are then opened.
    if (!FindPath(context.directory, context.movie, target, searched, path)) return;
    path.pop_back();  // the selected node itself need not open
    revealPath.insert(path.begin(), path.end());
    scrollToSelection = true;
}
