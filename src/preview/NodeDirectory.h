#pragma once
// The nodes of the document being edited, found by what the editor's panels
// start from: a node's document id from the node, its class name and a label to
// show. It reads the document model, which keeps ids current through loads and
// edits; it owns and changes nothing.
#include <string>
#include <vector>

#include "document/DocumentNode.h"
#include "edit/DocumentModel.h"

class MovieNode;
class Node;

class NodeDirectory {
public:
    static constexpr int NoId = -1;

    // The model to read from now; null: no document.
    void Refresh(const DocumentModel* model);

    // The id the document calls node by, or NoId (a slot's default node, a node of no document).
    int IdOf(const Node* node) const;
    // The node the document calls id, or null.
    Node* Find(int id) const;
    const std::vector<DocumentNode>& Nodes() const;

    // The class's display name ("Float Spline"), or "?" for a class without one.
    static std::string ClassName(const Node& node);
    // The node's name, else its class and id ("Camera #6").
    std::string Label(const Node& node) const;
    // A clip as the timeline names it: its own name, else its scene's, else
    // "Clip N" with N its place among the movie's clips (from 1).
    static std::string ClipLabel(const Node& clip, const MovieNode* movie);

    // The nodes node draws from through its input slots, one per connection in
    // slot order: the sources a document names, never a slot's default.
    std::vector<Node*> SourcesOf(const Node& node) const;

private:
    static const std::vector<DocumentNode> NoNodes;
    const DocumentModel* model = nullptr;
};
