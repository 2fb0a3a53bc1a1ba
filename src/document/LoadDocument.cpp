#include "document/LoadDocument.h"

#include "document/JSONDeserializer.h"

Document* LoadDocument(const char* text, std::vector<Node*>* createdNodes) {
    // The loader and its id map go; the nodes stay.
    JSONDeserializer loader(text);
    if (createdNodes)
        for (const auto& entry : loader.nodesById) createdNodes->push_back(entry.second);
    return loader.document;
}
