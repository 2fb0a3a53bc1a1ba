#pragma once
// The editing side of one open document: its model (nodes by id), its undo
// history, and saving it back to its file. The preview's panels and its
// control port both go through it, so they share one history and one unsaved
// state. It does not load documents (its owner hands it the model of each
// load) and does not watch files.
#include <cstddef>
#include <string>
#include <vector>

#include "document/DocumentNode.h"
#include "edit/DocumentModel.h"
#include "edit/EditHistory.h"

class EditSession {
public:
    // The model of a document just loaded (kept by reference; it must outlive
    // its use here): the history starts empty and nothing is unsaved.
    void Attach(DocumentModel* documentModel);
    // No document (the engine is down).
    void Detach() { Attach(nullptr); }
    bool HasDocument() const { return model != nullptr; }

    // The model; only while HasDocument.
    DocumentModel& Model() { return *model; }
    const DocumentModel& Model() const { return *model; }
    const std::vector<DocumentNode>& Nodes() const;
    // The node called id by the document, or null.
    Node* Find(int id) const;

    EditHistory& History() { return history; }
    bool Unsaved() const { return history.Unsaved(); }

    // Undoes (redoes) one step and logs "Undid: ..." ("Redid: ..."), or that
    // there is nothing to undo (redo); false then.
    bool Undo();
    bool Redo();

    // Writes the document to path (atomically) and marks it saved; bytes gets
    // the size written. False with the reason in error, nothing marked.
    bool Save(const std::string& path, size_t& bytes, std::string& error);

    // Writes the document to path (atomically) without marking it saved: a
    // copy kept against a crash. False with the reason in error.
    bool WriteCopy(const std::string& path, std::string& error) const;

private:
    DocumentModel* model = nullptr;
    EditHistory history;
};
