#pragma once
// Adds a fragment's nodes to a document's text: every fragment id becomes a
// fresh one above the document's largest, connections inside the fragment
// follow, the nodes are placed to the right of the document's in the editor,
// the fragment's graphs join the document's "graphs" (so the editor lists
// them) and its group drawable can be appended to a scene's "Drawables".
// It works on texts; the result is for the loader and the saver to read, so
// what it writes need not be canonical.
#include <cstdint>
#include <string>
#include <vector>

struct FragmentMergeResult {
    bool merged = false;
    std::string text;          // the document with the fragment's nodes at its end
    std::vector<int32_t> ids;  // the new ids, in fragment order
    int32_t group = 0;         // the group drawable's new id, 0 for none
    std::string problem;       // why it was not merged
};

// group: the fragment id of the drawable to add to scene sceneId (0: none).
// sceneId 0 leaves the nodes unconnected; an id that is no "Scene" of the
// document refuses.
FragmentMergeResult MergeFragment(const std::string& documentText, const std::string& fragment,
                                  int32_t group, int32_t sceneId);
