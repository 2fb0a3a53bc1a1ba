#pragma once
// A fixture that loads document texts into live nodes with their ids, frees
// them after the test, and finds a loaded node by id: what the edit tests
// apply their edits to.
#include <deque>
#include <string>
#include <vector>

#include "document/DocumentNode.h"
#include "support/GLTestContext.h"

class Node;

class EditDocumentTest : public GLServicesTest {
protected:
    void TearDown() override;

    std::vector<DocumentNode>& Load(const std::string& text);
    std::vector<DocumentNode>& LoadFile(const std::string& path);
    static Node& NodeWithId(const std::vector<DocumentNode>& nodes, int id);

    std::deque<std::vector<DocumentNode>> loaded;  // references stay valid as it grows
};
