#pragma once
// A fixture that loads document texts into document models (live nodes with
// their ids), frees them after the test, and finds a loaded node by id: what
// the edit tests apply their edits to.
#include <deque>
#include <string>
#include <vector>

#include "document/DocumentNode.h"
#include "edit/DocumentModel.h"
#include "support/GLTestContext.h"

class Node;

class EditDocumentTest : public GLServicesTest {
protected:
    void TearDown() override;

    DocumentModel& Load(const std::string& text);
    DocumentModel& LoadFile(const std::string& path);
    static Node& NodeWithId(const DocumentModel& model, int id);
    // The document's text as the saver writes it.
    static std::string Saved(const DocumentModel& model);

    std::deque<DocumentModel> loaded;  // references stay valid as it grows
};
