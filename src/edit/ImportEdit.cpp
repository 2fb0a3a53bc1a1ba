/*
 * Imports a file as a single undoable change. The importer turns the file into a fragment,
 * StructureEdits::Paste puts that into the model and fills ids with pairs of fragment id and
 * document id, and those pairs then guide the extra links added to the same change. Refusals come
 * before the paste or from it, so linking starts with a finished paste.
 */
#include "edit/ImportEdit.h"

#include <algorithm>
#include <limits>

#include "edit/DocumentModel.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "import/Importer.h"

namespace ImportEdit {

std::unique_ptr<GraphChange> Import(DocumentModel& model, const std::string& file,
                                    std::optional<int32_t> sceneId, StructureEdits::IdMap& ids,
                                    std::string& error) {
    if (file.empty()) {
        error = "No file to import was named.";
        return nullptr;
    }
    Node* scene = sceneId ? model.Find(*sceneId) : nullptr;
    // Requiring the "Drawables" input here is what lets the linking below dereference FindInput
    // without a check.
    if (sceneId && (!scene || scene->type != SceneType || !scene->FindInput("Drawables"))) {
        error = "Node " + std::to_string(*sceneId) + " is not a \"Scene\".";
        return nullptr;
    }
    const ImportResult result = Importer::ImportFile("", file);
    if (!result.imported) {
        error = result.refusal;
        return nullptr;
    }
    // To the right of everything the document lays out.
    float right = 0, top = std::numeric_limits<float>::max();
    // Nodes at (100, 40) and (500, -20) put the paste at (740, -20). As right starts at 0, a
    // document lying wholly at negative x still gets it at 240.
    for (const DocumentNode& entry : model.Nodes()) {
        right = std::max(right, entry.node->GetPosition().x);
        top = std::min(top, entry.node->GetPosition().y);
    }
    // With no nodes, top would still be the largest float.
    if (model.Empty()) top = 0;
    std::unique_ptr<GraphChange> change = StructureEdits::Paste(
        model, result.fragment, Vec2(right + 240.0f, top), std::nullopt, ids, error);
    if (!change) {
        error = file + ": " + error;
        return nullptr;
    }
    change->SetDescription("imported " + file);
    Node* document = nullptr;
    for (const DocumentNode& entry : model.Nodes())
        if (entry.node->type == DocumentType) document = entry.node;
    for (const auto& [from, to] : ids) {
        Node* made = model.Find(to);
        if (!made) continue;
        if (made->type == GraphType && document)
            if (Slot* graphs = document->FindInput("graphs"))
                change->Link(*graphs, *made, std::numeric_limits<size_t>::max());
        // The group is named by its fragment id, so it is compared with from, not with the id it
        // got in the document.
        if (scene && from == result.group)
            change->Link(*scene->FindInput("Drawables"), *made, std::numeric_limits<size_t>::max());
    }
    return change;
}

}  // namespace ImportEdit
