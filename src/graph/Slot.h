#pragma once
// Base of every slot: a named, typed connection point on its owner node that
// draws from one source (single) or a list of distinct sources (multi).
#include <cstdint>
#include <string>
#include <vector>

#include "graph/NodeType.h"
#include "graph/SlotName.h"

class Node;

class Slot {
public:
    // Registers itself with owner and, when input, posts SlotAdded to it.
    Slot(int32_t type, Node* owner, const SlotName& name, bool multi, bool input, bool named,
         bool listed);
    virtual ~Slot();

    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    virtual bool Connect(Node* node);
    virtual void Disconnect(Node* node);
    // A multi slot's source inserted at index (at the end past it), as Connect
    // appends; a single slot connects as Connect does. False when refused.
    bool ConnectAt(Node* node, size_t index);
    // The place of node among a multi slot's sources, or Count() when absent.
    size_t IndexOf(const Node* node) const;
    virtual void DisconnectAll(bool notify);
    virtual bool Accepts(int32_t nodeType) const;
    virtual bool UsesDefault() const;

    Node* Source() const;  // the single source after Resolve, or null
    size_t Count() const { return sources.size(); }
    Node* SourceAt(size_t index) const;  // after Resolve
    std::vector<Node*> Sources() const { return sources; }

    // Room for count sources in all, for a caller about to connect many at once.
    void ReserveSources(size_t count) {
        if (multi) sources.reserve(count);
    }

    Node* RawSource() const { return source; }  // as connected, without Resolve
    const std::vector<Node*>& RawSources() const { return sources; }
    Node* Owner() const { return owner; }
    bool IsMulti() const { return multi; }
    const std::string& Name() const { return *name; }
    const SlotName& NameDescriptor() const { return name; }
    int32_t GetType() const { return type; }

protected:
    // Whether node is already a source of this multi slot.
    bool HoldsSource(Node* node) const;

    Node* const owner;
    Node* source = nullptr;
    std::vector<Node*> sources;
    SlotName name;
    const int32_t type;
    const bool multi;  // beside type: no padding of its own
};
