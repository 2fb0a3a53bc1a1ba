#include "document/LoadDocument.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>

#include "document/JSONDeserializer.h"
#include "document/PlaceLines.h"
#include "graph/ValueNode.h"
#include "render/EngineServices.h"
#include "render/GpuResourceManager.h"
#include "shaders/StubNode.h"
#include "system/Logger.h"

namespace {

// The offset of the first array or object of text, outside strings, that nests
// deeper than MaxDocumentDepth, or -1. Text that is not JSON is left to the
// parser to report.
ptrdiff_t TooDeepAt(const char* text) {
    int depth = 0;
    bool inString = false;
    for (const char* at = text; *at; ++at) {
        const char c = *at;
        if (inString) {
            if (c == '\\' && at[1]) ++at;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxDocumentDepth) return at - text;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return -1;
}

Document* Load(const char* text, std::vector<Node*>* createdNodes,
               std::vector<DocumentNode>* elementNodes, const char* fileName,
               const NodesById* outside = nullptr) {
    const char* name = fileName ? fileName : "document";
    if (text && strnlen(text, MaxDocumentBytes + 1) > MaxDocumentBytes) {
        LOG_ERROR("%s is larger than %zu bytes (%zu MB), the most a document may hold; not loaded",
                  name, MaxDocumentBytes, MaxDocumentBytes / (1024 * 1024));
        return nullptr;
    }
    if (const ptrdiff_t tooDeep = text ? TooDeepAt(text) : -1; tooDeep >= 0) {
        const size_t offset = static_cast<size_t>(tooDeep);
        LOG_ERROR(
            "%s nests arrays and objects deeper than %d levels, the most a document may; "
            "not loaded\n%s",
            name, MaxDocumentDepth,
            PlaceLines::Format(name, TextLines(std::string_view(text, offset)).PositionOf(offset),
                               "level " + std::to_string(MaxDocumentDepth + 1) + " opens here")
                .c_str());
        return nullptr;
    }
    // The loader and its id map go; the nodes stay.
    JSONDeserializer loader(text, fileName, outside);
    // One allocation: a large list grown by doubling is copied and faulted in anew each time.
    if (createdNodes)
        createdNodes->reserve(createdNodes->size() + loader.nodesById.size() +
                              loader.replacedNodes.size());
    for (const auto& entry : loader.nodesById) {
        if (createdNodes) createdNodes->push_back(entry.second);
        // Shader messages name a document's stubs by the file they are written in.
        if (fileName)
            if (auto* stub = dynamic_cast<StubNode*>(entry.second)) stub->document = fileName;
    }
    if (createdNodes)
        createdNodes->insert(createdNodes->end(), loader.replacedNodes.begin(),
                             loader.replacedNodes.end());
    if (elementNodes) *elementNodes = std::move(loader.elementNodes);
    return loader.document;
}

}  // namespace

Document* LoadDocument(const char* text, std::vector<Node*>* createdNodes, const char* fileName) {
    return Load(text, createdNodes, nullptr, fileName);
}

Document* LoadDocumentNodes(const char* text, std::vector<DocumentNode>& nodes,
                            const char* fileName) {
    nodes.clear();
    return Load(text, nullptr, &nodes, fileName);
}

void LoadFragmentNodes(const char* text, std::vector<DocumentNode>& nodes, const NodesById& outside,
                       const char* fileName) {
    nodes.clear();
    Load(text, nullptr, &nodes, fileName, &outside);
}

void FreeDocumentNodes(std::vector<Node*>& nodes) {
    std::unordered_set<Node*> seen;
    std::vector<Node*> unique;  // in the list's order
    for (Node* node : nodes) {
        if (!node || !seen.insert(node).second) continue;
        unique.push_back(node);
        // The loader made each "Texture" node's texture; a plain value node
        // does not free it, so it goes here, before any node that reads it.
        auto* texture = dynamic_cast<StaticValueNode<TextureType>*>(node);
        if (texture && texture->value && EngineServices::gpuResources) {
            EngineServices::gpuResources->FreeTexture(texture->value);
            texture->value = nullptr;
        }
    }
    // Last made first: a document lists a node's sources before it as a rule,
    // so the nodes that draw from others go first and their slots let go
    // without a search, and without messages to nodes that go next anyway.
    for (auto node = unique.rbegin(); node != unique.rend(); ++node) delete *node;
    nodes.clear();
}

void FreeDocumentNodes(std::vector<DocumentNode>& nodes) {
    std::vector<Node*> made;
    made.reserve(nodes.size());
    for (const DocumentNode& entry : nodes) made.push_back(entry.node);
    FreeDocumentNodes(made);
    nodes.clear();
}
