/*
 * Turns document text into live models for the edit tests. A file is read whole and then takes the
 * same path as a text literal, and each model stays in the fixture's list until teardown frees it.
 */
#include "EditTestDocument.h"

#include <fstream>
#include <sstream>

#include "document/LoadDocument.h"
#include "document/SaveDocument.h"

void EditDocumentTest::TearDown() {
    for (DocumentModel& model : loaded) model.Free();
    GLServicesTest::TearDown();
}

DocumentModel& EditDocumentTest::Load(const std::string& text) {
    std::vector<DocumentNode> nodes;
    LoadDocumentNodes(text.c_str(), nodes);
    loaded.emplace_back();
    loaded.back().Adopt(std::move(nodes));
    return loaded.back();
}

Node& EditDocumentTest::NodeWithId(const DocumentModel& model, int id) {
    Node* node = model.Find(id);
    if (!node) ADD_FAILURE() << "no node " << id;
    // A reference must be returned even after a failed lookup, so the first node stands in; the
    // model must not be empty.
    return node ? *node : *model.Nodes().front().node;
}

std::string EditDocumentTest::Saved(const DocumentModel& model) {
    std::string text;
    SaveDocument(model.Nodes(), model, text);
    return text;
}

DocumentModel& EditDocumentTest::LoadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    return Load(text.str());
}
