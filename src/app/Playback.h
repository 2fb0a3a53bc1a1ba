#pragma once
// What start-up leaves behind for the run: the render size and the render
// targets made for it, the two documents, the production's nodes in evaluation
// order, its movie with the length in beats, and the tempo. In the player,
// documents and their nodes are owned by nobody and live until the process
// ends; the preview frees them through the lists of loaded nodes.
#include <vector>

#include "document/DocumentNode.h"
#include "edit/DocumentModel.h"
#include "math/Vec.h"
#include "graph/PropertiesNode.h"
#include "render/RenderQuality.h"

class Document;
class MovieNode;
class Node;
class RenderTargets;

struct Playback {
    RenderQuality quality;  // set by the caller before start-up
    Vec2 renderSize;
    RenderTargets* renderTargets = nullptr;  // freed by ShutDown, before the services
    Document* loadingDocument = nullptr;     // null when there is no loading screen
    Document* production = nullptr;
    std::vector<Node*> nodes;  // CollectNodes of the production, inputs first
    MovieNode* movie = nullptr;
    float lengthInBeats = 0.0f;
    float beatsPerMinute = PropertiesNode::DefaultBPM;
    // Every node loaded for the loading screen, for a caller that frees or
    // replaces documents (the preview); the player leaves them alone.
    std::vector<Node*> loadingNodes;
    // The production's nodes with their ids, in document order: what an editor
    // edits and a save writes. Freed only by a caller that frees documents.
    DocumentModel productionModel;
};
