/*
 * Joins one document model to one undo history and adds the log lines and error texts around them.
 * Lookups, saves and copies check for a missing model themselves, while Undo and Redo rely on the
 * history alone, which Attach empties each time the model changes.
 */
#include "edit/EditSession.h"

#include <filesystem>
#include <system_error>

#include "document/SaveDocument.h"
#include "system/Logger.h"

void EditSession::Attach(DocumentModel* documentModel) {
    model = documentModel;
    // Clear drops the steps but leaves the gesture flag as it is, so without this call InGesture
    // would stay true for the new document.
    history.EndGesture();
    history.Clear();
}

const std::vector<DocumentNode>& EditSession::Nodes() const {
    static const std::vector<DocumentNode> none;
    return model ? model->Nodes() : none;
}

Node* EditSession::Find(int id) const { return model ? model->Find(id) : nullptr; }

bool EditSession::Undo() {
    std::string description;
    if (!history.Undo(&description)) {
        LOG_INFO("Nothing to undo");
        return false;
    }
    LOG_INFO("Undid: %s", description.c_str());
    return true;
}

bool EditSession::Redo() {
    std::string description;
    if (!history.Redo(&description)) {
        LOG_INFO("Nothing to redo");
        return false;
    }
    LOG_INFO("Redid: %s", description.c_str());
    return true;
}

bool EditSession::WriteCopy(const std::string& path, std::string& error) const {
    if (!model) {
        error = "No document is loaded.";
        return false;
    }
    return SaveDocumentFile(path, model->Nodes(), *model, error);
}

bool EditSession::Save(const std::string& path, size_t& bytes, std::string& error) {
    if (!model) {
        error = "No document is loaded.";
        return false;
    }
    if (!SaveDocumentFile(path, model->Nodes(), *model, error)) return false;
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    // The file is written by now, so failing to read its size reports 0 bytes and the save still
    // counts.
    bytes = failure ? 0 : static_cast<size_t>(size);
    history.MarkSaved();
    return true;
}
