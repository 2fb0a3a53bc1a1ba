#pragma once
// What start-up leaves behind for the run: the render size and the render
// targets made for it, the two documents, the production's nodes in evaluation
// order, its movie with the length in beats, and the tempo. Documents and their
// nodes are owned by nobody and live until the process ends.
#include <vector>

#include "math/Vec.h"
#include "graph/PropertiesNode.h"
#include "render/RenderQuality.h"

class Document;
class MovieNode;
class Node;
class RenderTargets;

struct Playback {
    RenderQuality quality;                   // set by the caller before start-up
    Vec2 renderSize;
    RenderTargets* renderTargets = nullptr;  // freed by ShutDown, before the services
    Document* loadingDocument = nullptr;     // null when there is no loading screen
    Document* production = nullptr;
    std::vector<Node*> nodes;                // CollectNodes of the production, inputs first
    MovieNode* movie = nullptr;
    float lengthInBeats = 0.0f;
    float beatsPerMinute = PropertiesNode::DefaultBPM;
};
