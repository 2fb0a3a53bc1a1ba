#pragma once
// What the author has selected in the editor's panels: nodes of the document
// (by the ids the document gives them), one of them the primary node that the
// inspector and the curve editor show, and, on a "Float Spline", one of its
// keys. The timeline, the outline, the inspector, the curve editor and the
// graph share one selection, so choosing a thing in one panel shows it in the
// others. It holds ids, not pointers: a reload or an undo may free nodes.
#include <algorithm>
#include <vector>

#include "animation/SplineComponentType.h"

struct EditorSelection {
    static constexpr int None = -1;

    int nodeId = None;         // the primary node, one of nodeIds
    std::vector<int> nodeIds;  // every selected node, in the order selected
    // The selected key of the selected spline: its component and exact time.
    SplineComponentType keyComponent = SplineBase;
    float keyTime = 0.0f;
    bool hasKey = false;

    bool HasNode() const { return nodeId != None; }
    bool Contains(int id) const {
        return std::find(nodeIds.begin(), nodeIds.end(), id) != nodeIds.end();
    }
    // Selects id alone (None clears); another node drops the key selection.
    void SelectNode(int id) {
        if (id != nodeId) ClearKey();
        nodeId = id;
        nodeIds.clear();
        if (id != None) nodeIds.push_back(id);
    }
    // Adds id to the selection as its primary node, or removes it when it is in.
    void ToggleNode(int id) {
        auto found = std::find(nodeIds.begin(), nodeIds.end(), id);
        if (found == nodeIds.end()) {
            nodeIds.push_back(id);
            if (id != nodeId) ClearKey();
            nodeId = id;
            return;
        }
        nodeIds.erase(found);
        if (id != nodeId) return;
        ClearKey();
        nodeId = nodeIds.empty() ? None : nodeIds.back();
    }
    // Selects ids, the last one primary; an empty list clears.
    void SelectNodes(const std::vector<int>& ids) {
        SelectNode(ids.empty() ? None : ids.back());
        nodeIds = ids;
    }
    void SelectKey(SplineComponentType component, float time) {
        keyComponent = component;
        keyTime = time;
        hasKey = true;
    }
    void ClearKey() {
        keyComponent = SplineBase;
        hasKey = false;
    }
    void Clear() {
        nodeId = None;
        nodeIds.clear();
        ClearKey();
    }
};
