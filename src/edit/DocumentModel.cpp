#include "edit/DocumentModel.h"

#include <algorithm>
#include <limits>

#include "document/LoadDocument.h"

void DocumentModel::Adopt(std::vector<DocumentNode> loaded) {
    nodes = std::move(loaded);
    byId.clear();
    ids.clear();
    byId.reserve(nodes.size());
    ids.reserve(nodes.size());
    largestId = -1;
    repeatedIds = false;
    for (const DocumentNode& entry : nodes) Know(entry);
    ++structureRevision;
}

void DocumentModel::Free() {
    byId.clear();
    ids.clear();
    FreeDocumentNodes(nodes);
    largestId = -1;
    ++structureRevision;
}

void DocumentModel::Know(const DocumentNode& entry) {
    Node*& named = byId[entry.id];
    if (named) repeatedIds = true;
    named = entry.node;  // a later element of one id replaces the earlier
    ids[entry.node] = entry.id;
    largestId = std::max<int64_t>(largestId, entry.id);
}

Node* DocumentModel::Find(int32_t id) const {
    auto found = byId.find(id);
    return found == byId.end() ? nullptr : found->second;
}

const int32_t* DocumentModel::IdOf(const Node* node) const {
    auto found = ids.find(node);
    return found == ids.end() ? nullptr : &found->second;
}

int32_t DocumentModel::NextId() const {
    if (largestId < std::numeric_limits<int32_t>::max()) return static_cast<int32_t>(largestId + 1);
    // Every id up to the largest may be taken: the smallest free one from 0.
    for (int32_t id = 0;; ++id)
        if (!byId.count(id)) return id;
}

size_t DocumentModel::PlaceOf(int32_t id) const {
    const Node* node = Find(id);
    if (!node) return NoPlace;
    for (size_t place = nodes.size(); place-- > 0;)
        if (nodes[place].node == node) return place;
    return NoPlace;
}

void DocumentModel::Insert(size_t place, DocumentNode entry) {
    place = std::min(place, nodes.size());
    nodes.insert(nodes.begin() + static_cast<ptrdiff_t>(place), entry);
    // The later of two elements with one id is the one the id names.
    bool later = true;
    if (byId.count(entry.id)) {
        repeatedIds = true;
        for (size_t after = place + 1; after < nodes.size() && later; ++after)
            later = nodes[after].id != entry.id;
    }
    if (later) byId[entry.id] = entry.node;
    ids[entry.node] = entry.id;
    largestId = std::max<int64_t>(largestId, entry.id);
    ++structureRevision;
}

DocumentNode DocumentModel::Take(size_t place) {
    const DocumentNode entry = nodes[place];
    nodes.erase(nodes.begin() + static_cast<ptrdiff_t>(place));
    ids.erase(entry.node);
    auto named = byId.find(entry.id);
    if (named != byId.end() && named->second == entry.node) {
        byId.erase(named);
        // An earlier element of the same id is named by it again (a search
        // only in a document that ever held one id twice).
        for (size_t before = repeatedIds ? place : 0; before-- > 0;)
            if (nodes[before].id == entry.id) {
                byId[entry.id] = nodes[before].node;
                break;
            }
    }
    ++structureRevision;
    return entry;
}
