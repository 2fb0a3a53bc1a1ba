#include "edit/EditSession.h"

#include <system_error>
#include <filesystem>

#include "document/SaveDocument.h"
#include "system/Logger.h"

void EditSession::Attach(std::vector<DocumentNode>* documentNodes) {
    nodes = documentNodes;
    byId.clear();
    history.Clear();
    if (!nodes) return;
    for (const DocumentNode& entry : *nodes) byId[entry.id] = entry.node;
}

const std::vector<DocumentNode>& EditSession::Nodes() const {
    static const std::vector<DocumentNode> none;
    return nodes ? *nodes : none;
}

Node* EditSession::Find(int id) const {
    auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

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
    if (!nodes) {
        error = "No document is loaded.";
        return false;
    }
    return SaveDocumentFile(path, *nodes, error);
}

bool EditSession::Save(const std::string& path, size_t& bytes, std::string& error) {
    if (!nodes) {
        error = "No document is loaded.";
        return false;
    }
    if (!SaveDocumentFile(path, *nodes, error)) return false;
    std::error_code failure;
    const auto size = std::filesystem::file_size(path, failure);
    bytes = failure ? 0 : static_cast<size_t>(size);
    history.MarkSaved();
    return true;
}
