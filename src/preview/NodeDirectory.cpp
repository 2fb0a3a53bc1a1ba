/*
 * Answers questions about nodes from the document model given to Refresh; without one, lookups
 * find nothing and the node list is empty. Label and SourcesOf build on IdOf, so a nameless node
 * the document does not know is shown with #-1, and such a node is left out of the sources.
 */
#include "preview/NodeDirectory.h"

#include <typeindex>

#include "graph/Node.h"
#include "graph/NodeClass.h"
#include "graph/Slot.h"
#include "preview/TimelinePanel.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "scene/SceneNode.h"

const std::vector<DocumentNode> NodeDirectory::NoNodes;

void NodeDirectory::Refresh(const DocumentModel* documentModel) { model = documentModel; }

// Returns a reference, so the case without a model needs an empty list that outlives the call.
const std::vector<DocumentNode>& NodeDirectory::Nodes() const {
    return model ? model->Nodes() : NoNodes;
}

int NodeDirectory::IdOf(const Node* node) const {
    const int32_t* id = model ? model->IdOf(node) : nullptr;
    return id ? *id : NoId;
}

Node* NodeDirectory::Find(int id) const { return model ? model->Find(id) : nullptr; }

std::string NodeDirectory::ClassName(const Node& node) {
    NodeClass* nodeClass = NodeClassRegistry::Instance().FindByType(std::type_index(typeid(node)));
    return nodeClass ? nodeClass->DisplayName() : std::string("?");
}

std::string NodeDirectory::Label(const Node& node) const {
    if (!node.GetName().empty()) return node.GetName();
    return ClassName(node) + " #" + std::to_string(IdOf(&node));
}

std::string NodeDirectory::ClipLabel(const Node& clip, const MovieNode* movie) {
    size_t place = 0;
    if (movie) {
        const std::vector<Node*>& clips = movie->clips.RawSources();
        while (place < clips.size() && clips[place] != &clip) ++place;
    }
    // A clip not in the list ends the search at the list's size: with 3 clips it gets number 4.
    // Without a movie the number is 1.
    const int number = static_cast<int>(place) + 1;
    // Named as the timeline names it.
    if (auto* clipNode = dynamic_cast<const ClipNode*>(&clip))
        return ::ClipLabel(*clipNode, number);
    if (!clip.GetName().empty()) return clip.GetName();
    return "Clip " + std::to_string(number);
}

std::vector<Node*> NodeDirectory::SourcesOf(const Node& node) const {
    std::vector<Node*> sources;
    // A source connected twice is listed twice.
    auto add = [&](Node* source) {
        if (source && IdOf(source) != NoId) sources.push_back(source);
    };
    for (const Slot* slot : node.inputs) {
        if (slot->IsMulti())
            for (Node* source : slot->RawSources()) add(source);
        else add(slot->RawSource());
    }
    return sources;
}
