#pragma once
// What the editor's panels draw from and act on in one frame: the document's
// edits and nodes, the selection they share, how they apply edits, the movie,
// whether playback is paused and where the playhead is. Built by the overlay each frame; it owns nothing.
#include "edit/EditSession.h"
#include "preview/EditorSelection.h"
#include "preview/NodeDirectory.h"
#include "preview/PanelEdits.h"

class MovieNode;

struct PanelContext {
    EditSession& edits;
    EditorSelection& selection;
    const NodeDirectory& directory;
    PanelEdits& panelEdits;
    const MovieNode* movie = nullptr;  // null while the production is not running
    bool paused = true;
    float beat = 0.0f;  // the playhead, movie time in beats
};
