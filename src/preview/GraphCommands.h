#pragma once
// The structure edits the graph panel asks of the document, by node id: each
// is an undoable step of the same history as every other edit, and the calls
// between BeginGesture and EndGesture form one step (a lifted wire dropped on
// another port is a disconnect and a connect; a drag of several nodes moves
// them all). A refused call answers false with one sentence in error that
// names what was refused and why, and changes nothing. The panel only reads
// nodes through the node directory and changes them only through these.
#include <string>
#include <vector>

#include "math/Vec.h"

struct NodePlacement {
    int id = -1;
    Vec2 position;  // the editor position the document stores
};

class GraphCommands {
public:
    virtual ~GraphCommands() = default;

    virtual void BeginGesture() = 0;
    virtual void EndGesture() = 0;

    // A new node of the class named className at position; its id in newId.
    virtual bool AddNode(const std::string& className, Vec2 position, int& newId,
                         std::string& error) = 0;
    // Whether Connect(fromId, toId, slotName) would be taken; changes nothing.
    virtual bool CanConnect(int fromId, int toId, const std::string& slotName,
                            std::string& error) const = 0;
    // Connects node fromId to the input slot slotName of node toId; on a multi
    // slot at index among its sources (-1 appends).
    virtual bool Connect(int fromId, int toId, const std::string& slotName, int index,
                         std::string& error) = 0;
    // Takes fromId off slot slotName of toId (-1: whatever a single slot holds).
    virtual bool Disconnect(int toId, const std::string& slotName, int fromId,
                            std::string& error) = 0;
    virtual bool MoveNodes(const std::vector<NodePlacement>& placements, std::string& error) = 0;
    // Places the nodes of a document just opened whose nodes all sat at one
    // place (a generated one): no undo step, and the document stays unmarked
    // as unsaved until the author edits it.
    virtual void PlaceOnOpening(const std::vector<NodePlacement>& placements) = 0;
    virtual bool Remove(const std::vector<int>& ids, std::string& error) = 0;
    // Copies of ids with the connections among them and the inputs they take
    // from nodes outside; the copies' ids in newIds, in the order of ids.
    virtual bool Duplicate(const std::vector<int>& ids, std::vector<int>& newIds,
                           std::string& error) = 0;
    // The text that Paste takes back, in this production or another.
    virtual bool Copy(const std::vector<int>& ids, std::string& text, std::string& error) = 0;
    // The nodes of text, their top-left one at position; their new ids in newIds.
    virtual bool Paste(const std::string& text, Vec2 position, std::vector<int>& newIds,
                       std::string& error) = 0;
};
