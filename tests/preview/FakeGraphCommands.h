#pragma once
// GraphCommands over a loaded list of document nodes, for testing the graph
// panel without the edit core: it edits the live nodes directly, refuses
// connections by type and by cycle with sentences like the core's, counts
// the undo steps the calls would make (one per gesture) and logs each call.
#include <string>
#include <vector>

#include "document/DocumentNode.h"
#include "preview/GraphCommands.h"

class Node;
class Slot;

class FakeGraphCommands : public GraphCommands {
public:
    explicit FakeGraphCommands(std::vector<DocumentNode>& nodes) : nodes(nodes) {}
    ~FakeGraphCommands() override;

    void BeginGesture() override;
    void EndGesture() override;
    bool AddNode(const std::string& className, Vec2 position, int& newId,
                 std::string& error) override;
    bool CanConnect(int fromId, int toId, const std::string& slotName,
                    std::string& error) const override;
    bool Connect(int fromId, int toId, const std::string& slotName, int index,
                 std::string& error) override;
    bool Disconnect(int toId, const std::string& slotName, int fromId, std::string& error) override;
    bool MoveNodes(const std::vector<NodePlacement>& placements, std::string& error) override;
    void PlaceOnOpening(const std::vector<NodePlacement>& placements) override;
    bool Remove(const std::vector<int>& ids, std::string& error) override;
    bool Duplicate(const std::vector<int>& ids, std::vector<int>& newIds,
                   std::string& error) override;
    bool Copy(const std::vector<int>& ids, std::string& text, std::string& error) override;
    bool Paste(const std::string& text, Vec2 position, std::vector<int>& newIds,
               std::string& error) override;

    // The undo steps the successful calls so far would have made.
    size_t Steps() const { return steps; }
    Node* Find(int id) const;
    static Slot* SlotOf(const Node& node, const std::string& slotName);

private:
    void Step();
    int NextId() const;
    int Append(Node* node);

    std::vector<DocumentNode>& nodes;
    int gestureDepth = 0;
    bool gestureStepTaken = false;
    size_t steps = 0;
};
