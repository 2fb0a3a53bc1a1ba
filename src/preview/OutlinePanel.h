#pragma once
// The outline of the document: a tree from the movie through its clips, their
// scenes, each scene's drawables, materials and camera, down to every node
// their slots reach; with text in its filter box, a flat list of the nodes
// whose name or class contains it. A click selects a node; a node selected
// elsewhere (a clip on the timeline) is revealed. It edits nothing.
#include <imgui.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "preview/PanelContext.h"

class OutlinePanel {
public:
    // The panel's window, first shown at position with size.
    void Build(const PanelContext& context, const ImVec2& position, const ImVec2& size);

    // The ids of the rows the last Build drew, top to bottom.
    const std::vector<int>& Rows() const { return rows; }
    // Where the last Build drew the filter box: its middle.
    ImVec2 FilterBoxCentre() const { return filterBoxCentre; }

    // Whether name or className contains filter, ignoring case; an empty filter matches all.
    static bool Matches(const std::string& filter, const std::string& name,
                        const std::string& className);

private:
    void BuildFiltered(const PanelContext& context);
    void BuildTree(const PanelContext& context, const Node& node, const std::string& label);
    void SelectOnClick(const PanelContext& context, int id);
    // Marks the nodes on a path from the movie to the selected node to be opened.
    void PlanReveal(const PanelContext& context);

    char filter[128] = "";
    std::vector<int> rows;
    std::vector<const Node*> openPath;  // the nodes being expanded, to stop at a cycle
    std::unordered_set<const Node*> revealPath;
    int revealedId = NodeDirectory::NoId;  // the selection already revealed
    bool scrollToSelection = false;
    ImVec2 filterBoxCentre;
};
