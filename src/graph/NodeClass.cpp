/*
 * Each class object enters itself, as it is constructed, into one process-wide registry that finds
 * it again by display name or by C++ type.
 */
#include "graph/NodeClass.h"

#include <algorithm>

NodeClass::NodeClass(const std::string& displayName, std::type_index nodeType)
    : displayName(displayName) {
    // Register reads the display name through this, so the member must be initialised before this
    // call.
    NodeClassRegistry::Instance().Register(this, nodeType);
}

NodeClassRegistry& NodeClassRegistry::Instance() {
    // Made by whichever class registers first.
    static NodeClassRegistry* instance = new NodeClassRegistry();
    return *instance;
}

void NodeClassRegistry::Register(NodeClass* nodeClass, std::type_index nodeType) {
    // The registry keeps the bare pointer and never deletes it. The maps are overwritten
    // separately: a different type reusing a name takes over that name, while the earlier class is
    // still found by its type.
    byName[nodeClass->DisplayName()] = nodeClass;
    byType[nodeType] = nodeClass;
}

NodeClass* NodeClassRegistry::Find(const std::string& displayName) const {
    auto found = byName.find(displayName);
    return found == byName.end() ? nullptr : found->second;
}

NodeClass* NodeClassRegistry::FindByType(std::type_index nodeType) const {
    auto found = byType.find(nodeType);
    return found == byType.end() ? nullptr : found->second;
}

std::vector<std::string> NodeClassRegistry::DisplayNames() const {
    std::vector<std::string> names;
    names.reserve(byName.size());
    for (const auto& entry : byName) names.push_back(entry.first);
    // The hash map has no useful order; sorting is by character value, so "Zoom" precedes "blur".
    std::sort(names.begin(), names.end());
    return names;
}
