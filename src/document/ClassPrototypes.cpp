#include "document/ClassPrototypes.h"

#include <typeindex>

#include "graph/Node.h"
#include "graph/NodeClass.h"

ClassPrototypes::~ClassPrototypes() {
    for (const Entry& entry : entries) delete entry.prototype;
}

const ClassPrototypes::Entry& ClassPrototypes::Of(const Node& node) {
    const std::type_info& type = typeid(node);
    for (const Entry& entry : entries)
        if (*entry.type == type) return entry;
    NodeClass* nodeClass = NodeClassRegistry::Instance().FindByType(std::type_index(type));
    entries.push_back(Entry{&type, nodeClass, nodeClass ? nodeClass->Create() : nullptr});
    return entries.back();
}
