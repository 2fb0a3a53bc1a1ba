/*
 * Caches one entry per run-time class, and owns the prototypes in it.
 */
#include "document/ClassPrototypes.h"

#include <typeindex>

#include "graph/Node.h"
#include "graph/NodeClass.h"

ClassPrototypes::~ClassPrototypes() {
    for (const Entry& entry : entries) delete entry.prototype;
}

// The reference holds until a call adds another class, since push_back may move the entries.
const ClassPrototypes::Entry& ClassPrototypes::Of(const Node& node) {
    const std::type_info& type = typeid(node);
    // Documents list nodes of one class side by side: the last class found comes first.
    if (last < entries.size() && *entries[last].type == type) return entries[last];
    for (size_t index = 0; index < entries.size(); ++index) {
        if (*entries[index].type != type) continue;
        last = index;
        return entries[index];
    }
    // A type without a class is stored too, with null pointers, so the registry is asked just once
    // per type.
    NodeClass* nodeClass = NodeClassRegistry::Instance().FindByType(std::type_index(type));
    entries.push_back(Entry{&type, nodeClass, nodeClass ? nodeClass->Create() : nullptr});
    last = entries.size() - 1;
    return entries.back();
}
