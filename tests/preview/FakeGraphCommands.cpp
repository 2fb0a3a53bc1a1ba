/*
 * Carries out graph edits straight on the live nodes of the caller's list, looking nodes up by id
 * and slots by name. A successful edit changes the nodes and then calls Step, which counts it as
 * one undo step, or counts a whole gesture as one. Copy and PlaceOnOpening bypass Step and so
 * leave the count alone. A refusal returns false with a sentence in error before anything has
 * changed. Connect puts its request through CanConnect first, so the answer shown while a wire is
 * dragged is the one given when it is dropped.
 */
#include "FakeGraphCommands.h"

#include <algorithm>
#include <functional>
#include <map>

#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "graph/Node.h"
#include "graph/NodeClass.h"
#include "graph/Slot.h"
#include "preview/NodeDirectory.h"

namespace {

const char* TypeWord(int32_t type) {
    switch (type) {
        case FloatType: return "a float";
        case Vec3Type: return "a vec3";
        case Vec4Type: return "a vec4";
        case CameraType: return "a camera";
        case MeshType: return "a mesh";
        case SceneType: return "a scene";
        case AnyType: return "any node";
        default: return "another type";
    }
}

std::string Named(const Node& node, int id) {
    return "node " + std::to_string(id) + " (" + NodeDirectory::ClassName(node) + ")";
}

// The path of sources from node down to target, both included, or empty.
bool PathDown(const Node* node, const Node* target, std::vector<const Node*>& path) {
    // Searches depth first: the node goes on the path, its sources are tried in turn, and it comes
    // off again if none leads to target. On success the path is left as it stands, running from
    // the first node to target. No visited nodes are remembered, so the search relies on the graph
    // being free of cycles, which CanConnect preserves.
    path.push_back(node);
    if (node == target) return true;
    for (const Slot* slot : node->inputs) {
        std::vector<Node*> sources =
            slot->IsMulti() ? slot->RawSources() : std::vector<Node*>{slot->RawSource()};
        for (const Node* source : sources)
            if (source && PathDown(source, target, path)) return true;
    }
    path.pop_back();
    return false;
}

}  // namespace

FakeGraphCommands::~FakeGraphCommands() = default;

void FakeGraphCommands::BeginGesture() {
    // Gestures may nest. Only the outermost one clears the flag, so an inner one cannot earn a
    // second step, and each BeginGesture needs its EndGesture.
    if (gestureDepth++ == 0) gestureStepTaken = false;
}

void FakeGraphCommands::EndGesture() { --gestureDepth; }

// Three moves inside one gesture add 1 to the count; the same three outside any gesture add 3. A
// gesture in which nothing calls this adds none.
void FakeGraphCommands::Step() {
    if (gestureDepth == 0) {
        ++steps;
    } else if (!gestureStepTaken) {
        ++steps;
        gestureStepTaken = true;
    }
}

Node* FakeGraphCommands::Find(int id) const {
    for (const DocumentNode& entry : nodes)
        if (entry.id == id) return entry.node;
    return nullptr;
}

Slot* FakeGraphCommands::SlotOf(const Node& node, const std::string& slotName) {
    for (Slot* slot : node.inputs)
        if (slot->Name() == slotName) return slot;
    return nullptr;
}

// One above the highest id in use, or 1 for an empty list. Once the node with the highest id is
// removed, its number is given out again.
int FakeGraphCommands::NextId() const {
    int highest = 0;
    for (const DocumentNode& entry : nodes) highest = std::max(highest, entry.id);
    return highest + 1;
}

// Counts no step itself; the callers do that once at their end, so pasting or duplicating many
// nodes is still one step.
int FakeGraphCommands::Append(Node* node) {
    const int id = NextId();
    nodes.push_back(DocumentNode{id, node});
    return id;
}

bool FakeGraphCommands::AddNode(const std::string& className, Vec2 position, int& newId,
                                std::string& error) {
    NodeClass* nodeClass = NodeClassRegistry::Instance().Find(className);
    if (!nodeClass) {
        error = "no node class is called \"" + className + "\"";
        return false;
    }
    Node* node = nodeClass->Create();
    node->SetPosition(position.x, position.y);
    newId = Append(node);
    Step();
    return true;
}

bool FakeGraphCommands::CanConnect(int fromId, int toId, const std::string& slotName,
                                   std::string& error) const {
    Node* from = Find(fromId);
    Node* to = Find(toId);
    if (!from || !to) {
        // If both nodes are missing, the sentence names fromId.
        error = "no node " + std::to_string(from ? toId : fromId);
        return false;
    }
    Slot* slot = SlotOf(*to, slotName);
    if (!slot) {
        error = Named(*to, toId) + " has no slot \"" + slotName + "\"";
        return false;
    }
    if (!slot->Accepts(from->GetType())) {
        error = "slot \"" + slotName + "\" of " + Named(*to, toId) + " takes " +
                TypeWord(slot->GetType()) + "; " + Named(*from, fromId) + " gives " +
                TypeWord(from->GetType());
        return false;
    }
    // The new wire makes to read from, so it would close a loop if from already reads to, directly
    // or through others. Say 5 reads 4 and 4 reads 3: wiring 5 into 3 finds the path 5, 4, 3 and
    // reports "3 → 5 → 4 → 3". A node wired into itself is refused the same way.
    std::vector<const Node*> path;
    if (PathDown(from, to, path)) {
        error = "node " + std::to_string(toId) + " would depend on itself: " + std::to_string(toId);
        for (const Node* step : path) {
            for (const DocumentNode& entry : nodes)
                if (entry.node == step) error += " \u2192 " + std::to_string(entry.id);
        }
        return false;
    }
    return true;
}

bool FakeGraphCommands::Connect(int fromId, int toId, const std::string& slotName, int,
                                std::string& error) {
    if (!CanConnect(fromId, toId, slotName, error)) return false;
    SlotOf(*Find(toId), slotName)->Connect(Find(fromId));
    Step();
    return true;
}

bool FakeGraphCommands::Disconnect(int toId, const std::string& slotName, int fromId,
                                   std::string& error) {
    Node* to = Find(toId);
    Slot* slot = to ? SlotOf(*to, slotName) : nullptr;
    if (!slot) {
        error = "no slot \"" + slotName + "\" on node " + std::to_string(toId);
        return false;
    }
    // A negative fromId clears every source of the slot.
    if (fromId < 0) slot->DisconnectAll(true);
    else slot->Disconnect(Find(fromId));
    Step();
    return true;
}

bool FakeGraphCommands::MoveNodes(const std::vector<NodePlacement>& placements, std::string&) {
    for (const NodePlacement& placement : placements)
        if (Node* node = Find(placement.id))
            node->SetPosition(placement.position.x, placement.position.y);
    Step();
    return true;
}

// Moves nodes as MoveNodes does but takes no undo step, since laying out a graph as it opens is
// not an edit by the user.
void FakeGraphCommands::PlaceOnOpening(const std::vector<NodePlacement>& placements) {
    for (const NodePlacement& placement : placements)
        if (Node* node = Find(placement.id))
            node->SetPosition(placement.position.x, placement.position.y);
}

bool FakeGraphCommands::Remove(const std::vector<int>& ids, std::string&) {
    for (int id : ids) {
        auto found = std::find_if(nodes.begin(), nodes.end(),
                                  [id](const DocumentNode& entry) { return entry.id == id; });
        // Ids without a node are skipped, and the call still succeeds and counts its step.
        if (found == nodes.end()) continue;
        delete found->node;
        nodes.erase(found);
    }
    Step();
    return true;
}

bool FakeGraphCommands::Duplicate(const std::vector<int>& ids, std::vector<int>& newIds,
                                  std::string&) {
    std::map<const Node*, Node*> copies;
    newIds.clear();
    for (int id : ids) {
        Node* original = Find(id);
        Node* copy =
            NodeClassRegistry::Instance().Find(NodeDirectory::ClassName(*original))->Create();
        copy->SetPosition(original->GetPosition().x + 30.0f, original->GetPosition().y + 30.0f);
        copies[original] = copy;
        newIds.push_back(Append(copy));
    }
    // Wires come in a second pass, once every copy exists, so that they can lead to copies made
    // later. Slots are paired by index, as both nodes come from the same class. If 3 reads 2 and
    // 1, and 2 and 3 are duplicated, the new 3 reads the new 2 and the old 1.
    for (const auto& pair : copies) {
        for (size_t i = 0; i < pair.first->inputs.size(); ++i) {
            const Slot* from = pair.first->inputs[i];
            Slot* to = pair.second->inputs[i];
            std::vector<Node*> sources =
                from->IsMulti() ? from->RawSources() : std::vector<Node*>{from->RawSource()};
            for (Node* source : sources) {
                bool documented = false;
                for (const DocumentNode& entry : nodes) documented |= entry.node == source;
                if (!documented) continue;  // a value slot's own default
                auto inside = copies.find(source);
                to->Connect(inside == copies.end() ? source : inside->second);
            }
        }
    }
    Step();
    return true;
}

bool FakeGraphCommands::Copy(const std::vector<int>& ids, std::string& text, std::string&) {
    std::vector<DocumentNode> chosen;
    for (int id : ids) chosen.push_back(DocumentNode{id, Find(id)});
    text = SaveDocument(chosen);
    return true;
}

bool FakeGraphCommands::Paste(const std::string& text, Vec2 position, std::vector<int>& newIds,
                              std::string& error) {
    std::vector<DocumentNode> pasted;
    LoadDocumentNodes(text.c_str(), pasted);
    if (pasted.empty()) {
        error = "the clipboard holds no nodes";
        return false;
    }
    // The smallest x and y are taken separately, so this corner may belong to no single node.
    // Nodes at (10, 50) and (40, 20) give (10, 20); pasted at (100, 100) they land on (100, 130)
    // and (130, 100), keeping their arrangement.
    Vec2 topLeft = pasted.front().node->GetPosition();
    for (const DocumentNode& entry : pasted) {
        topLeft.x = std::min(topLeft.x, entry.node->GetPosition().x);
        topLeft.y = std::min(topLeft.y, entry.node->GetPosition().y);
    }
    newIds.clear();
    for (const DocumentNode& entry : pasted) {
        const Vec2 at = entry.node->GetPosition();
        entry.node->SetPosition(at.x - topLeft.x + position.x, at.y - topLeft.y + position.y);
        // Append hands out new ids, so nodes pasted back into the document they were copied from
        // do not clash with the originals.
        newIds.push_back(Append(entry.node));
    }
    Step();
    return true;
}
