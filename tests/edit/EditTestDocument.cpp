#include "EditTestDocument.h"

#include <fstream>
#include <sstream>

#include "document/LoadDocument.h"

void EditDocumentTest::TearDown() {
    for (std::vector<DocumentNode>& nodes : loaded) {
        FreeDocumentNodes(nodes);
    }
    GLServicesTest::TearDown();
}

std::vector<DocumentNode>& EditDocumentTest::Load(const std::string& text) {
    loaded.emplace_back();
    LoadDocumentNodes(text.c_str(), loaded.back());
    return loaded.back();
}

Node& EditDocumentTest::NodeWithId(const std::vector<DocumentNode>& nodes, int id) {
    for (const DocumentNode& entry : nodes)
        if (entry.id == id) return *entry.node;
    ADD_FAILURE() << "no node " << id;
    return *nodes.front().node;
}

std::vector<DocumentNode>& EditDocumentTest::LoadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return Load(text.str());
}
