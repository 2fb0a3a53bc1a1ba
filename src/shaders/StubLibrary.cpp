#include "shaders/StubLibrary.h"

#include "system/Logger.h"

StubLibrary::~StubLibrary() {
    // Destroying a stub tells its dependents, whose handlers may look stubs up:
    // they find the library empty rather than a map being torn down.
    std::map<std::string, std::unique_ptr<StubNode>> doomed = std::move(stubs);
    stubs.clear();
    doomed.clear();
}

void StubLibrary::SetSource(const std::string& name, const std::string& text) {
    std::unique_ptr<StubNode>& stub = stubs[name];
    if (!stub) stub = std::make_unique<StubNode>();
    stub->source.SetDefault(text);
}

StubNode* StubLibrary::Get(const std::string& name) const {
    auto found = stubs.find(name);
    if (found == stubs.end()) {
        LOG_ERROR("No shader stub '%s' in the library.", name.c_str());
        return nullptr;
    }
    return found->second.get();
}

const std::string* StubLibrary::KeyOfText(const Node* textNode) const {
    if (!textNode) return nullptr;
    for (const auto& entry : stubs)
        if (entry.second->source.RawSource() == textNode) return &entry.first;
    return nullptr;
}
