#pragma once
// Base of every node class. A node does its work in Operate when evaluated and
// only after it was invalidated (operated cleared); changes reach it as messages
// through the process-wide queue, and its handler decides what to invalidate
// and whom to tell next. The fields carry the names the rest of the engine uses.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "math/Vec.h"
#include "graph/Message.h"
#include "graph/NodeObserver.h"
#include "graph/NodePool.h"
#include "graph/NodeType.h"
#include "graph/SlotList.h"
#include "graph/SlotName.h"

class Slot;

class Node {
public:
    explicit Node(int32_t type);
    virtual ~Node();

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Nodes of every class come from the node pool; the virtual destructor hands
    // delete the size of the node's own class.
    static void* operator new(size_t size) { return NodePool::Instance().Allocate(size); }
    static void operator delete(void* memory, size_t size) {
        NodePool::Instance().Free(memory, size);
    }

    // The node that stands for this one (an embedding class returns its embedded node).
    virtual Node* Resolve();
    virtual void Operate();
    virtual void HandleMessage(const Message& message);
    virtual void SetName(const std::string& name);
    virtual const std::string& GetName() const;
    virtual void SetPosition(float x, float y);  // stored floored
    virtual Vec2 GetPosition() const;
    virtual void SetOwner(void* owner);
    virtual void* GetOwner() const;

    // Evaluates the inputs' sources, then Operate, at most once per invalidation.
    void Evaluate();
    // Posts (this, dependent's owner, code, dependent) for every dependent slot.
    void NotifyDependents(int32_t code);
    void RegisterSlot(Slot* slot, bool input, bool named, bool listed);
    void ClearSlotLists();
    Slot* FindNamedSlot(const SlotName& name) const;
    // The first input slot called name, as a document names it; null when none.
    // A later input of the same name cannot be reached by name.
    Slot* FindInput(std::string_view name) const;

    void AddObserver(const std::shared_ptr<NodeObserver>& observer);
    void RemoveObserver(const std::shared_ptr<NodeObserver>& observer);
    // Calls function on every observer, each held by a shared reference meanwhile.
    template <typename Function>
    void ForEachObserver(Function function) {
        if (!observers || observers->empty()) return;
        std::vector<std::shared_ptr<NodeObserver>> current(observers->begin(), observers->end());
        for (const auto& observer : current) function(*observer);
    }

    int32_t GetType() const { return type; }

    // The small fields first and side by side: every value slot embeds a whole
    // node, so padding is paid many times over.
    const int32_t type;     // NodeType code
    bool ready = true;      // every single input has a source that resolves
    bool operated = false;  // Operate ran since the last invalidation
    // Kept by the message queue while structure changes are held or coalesced.
    uint8_t structureSearch = 0;      // cycle search: 0 not met, 1 on the path, 2 done
    bool structureQueued = false;     // a merged StructureChanged waits for it
    uint32_t structureWalkIndex = 0;  // 1 + its place among the nodes walked in this drain, or 0
    // 1 + the index of the latest message record for it in the queue's drain; the
    // queue checks it against its records, so one left from an earlier drain is harmless.
    uint32_t latestRecord = 0;
    // 1 + the index of the latest record it sent in the drain while alive, or 0;
    // checked the same way.
    uint32_t latestSentRecord = 0;

private:
    bool evaluating = false;  // on the evaluation stack: meeting it again means a cycle

public:
    uint64_t structureWalk = 0;  // the structure epoch when it last told its dependents
    SlotList dependents;         // slots on other nodes that draw from this one
    std::vector<Slot*> inputs;   // input slots, in registration order
    std::vector<Slot*> listed;   // listed slots, in registration order
    // Made with the first observer: most nodes never have one.
    std::unique_ptr<std::set<std::shared_ptr<NodeObserver>>> observers;

protected:
    std::string name;
    Vec2 position;
    void* owner = nullptr;
    // By name descriptor, searched in order: nodes have few slots.
    std::vector<std::pair<const std::string*, Slot*>> namedSlots;
};

enum class CollectMode { Inputs, Listed };

// Appends every node reachable from root through input (or listed) slots, each
// once and after all the nodes it draws from. Default nodes are not visited.
void CollectNodes(Node* root, CollectMode mode, std::vector<Node*>& out);

// Removes slot from node's dependents, keeping the order of the rest.
void RemoveDependent(Node* node, Slot* slot);
