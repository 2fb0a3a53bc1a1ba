#pragma once
// What the author has selected in the editor's panels: one node of the
// document (by the id the document gives it) and, on a "Float Spline", one of
// its keys. The timeline, the outline, the inspector and the curve editor
// share one selection, so choosing a thing in one panel shows it in the
// others. It holds ids, not pointers: a reload or an undo may free nodes.
#include "animation/SplineComponentType.h"

struct EditorSelection {
    static constexpr int None = -1;

    int nodeId = None;
    // The selected key of the selected spline: its component and exact time.
    SplineComponentType keyComponent = SplineBase;
    float keyTime = 0.0f;
    bool hasKey = false;

    bool HasNode() const { return nodeId != None; }
    // Selecting another node drops the key selection.
    void SelectNode(int id) {
        if (id != nodeId) ClearKey();
        nodeId = id;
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
        ClearKey();
    }
};
