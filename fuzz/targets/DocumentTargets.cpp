// The document loader three ways: alone, with OpenGL so texture and mesh
// payloads reach the driver, and as the player uses a document (evaluated,
// then one frame of its movie rendered). Every input that makes nodes is also
// saved and loaded again: the graph must come back the same, and saving it
// again must give the same text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzEngine.h"
#include "FuzzTargets.h"
#include "document/GraphDescription.h"
#include "document/JSONDeserializer.h"
#include "document/SaveDocument.h"
#include "graph/Document.h"
#include "scene/MovieNode.h"

namespace {

void CheckRoundTrip(const JSONDeserializer& loader) {
    if (loader.elementNodes.empty()) return;
    const std::string saved = SaveDocument(loader.elementNodes);
    JSONDeserializer reloaded(saved.c_str());
    const std::string before = DescribeGraph(loader.elementNodes);
    const std::string after = DescribeGraph(reloaded.elementNodes);
    const bool sameText = SaveDocument(reloaded.elementNodes) == saved;
    FuzzEngine::DeleteLoadedNodes(reloaded);
    if (before == after && sameText) return;
    std::fprintf(stderr, "%s\n--- saved:\n%s\n--- loaded first:\n%s\n--- loaded again:\n%s\n",
                 sameText ? "The saved document loads into another graph"
                          : "Saving the saved document gives another text",
                 saved.c_str(), before.c_str(), after.c_str());
    std::abort();
}

// The loader itself, not LoadDocument: the nodes it made must be found again
// to be deleted. The size and nesting checks in front are tested on their own.
int Load(const uint8_t* data, size_t size, bool play) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    JSONDeserializer loader(text.c_str());
    CheckRoundTrip(loader);
    if (play && loader.document) {
        std::vector<Node*> nodes;
        CollectNodes(loader.document, CollectMode::Inputs, nodes);
        for (Node* node : nodes) node->Evaluate();
        if (MovieNode* movie = loader.document->movie.Get()) {
            const float length = movie->GetLength();
            const float time = std::isfinite(length) && length > 0 ? length / 2 : 0;
            movie->Render(FuzzEngine::UseOpenGL(), time);
        }
    }
    FuzzEngine::DeleteLoadedNodes(loader);
    return 0;
}

}  // namespace

int FuzzDocument(const uint8_t* data, size_t size) { return Load(data, size, false); }

int FuzzDocumentWithGL(const uint8_t* data, size_t size) {
    FuzzEngine::UseOpenGL();
    return Load(data, size, false);
}

int FuzzPlayer(const uint8_t* data, size_t size) {
    FuzzEngine::UseOpenGL();
    return Load(data, size, true);
}
