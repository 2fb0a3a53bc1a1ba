// The document loader three ways: alone, with OpenGL so texture and mesh
// payloads reach the driver, and as the player uses a document (evaluated,
// then one frame of its movie rendered).
#include <cmath>
#include <string>
#include <vector>

#include "FuzzEngine.h"
#include "FuzzTargets.h"
#include "document/JSONDeserializer.h"
#include "graph/Document.h"
#include "scene/MovieNode.h"

namespace {

// The loader itself, not LoadDocument: the nodes it made must be found again
// to be deleted. The size and nesting checks in front are tested on their own.
int Load(const uint8_t* data, size_t size, bool play) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    JSONDeserializer loader(text.c_str());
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
