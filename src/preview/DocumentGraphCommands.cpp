/*
 * Carries out the graph panel's commands on the open document and records them in its edit
 * history. Structural commands ask StructureEdits for an edit and pass it to Keep, which records
 * it or reports the refusal; moves are built by NodeEdits and applied through the history. Between
 * BeginGesture and EndGesture edits go into the open gesture, otherwise they are recorded on their
 * own. The commands that use the model do nothing without a document.
 */
#include "preview/DocumentGraphCommands.h"

#include <cstdio>

#include "edit/NodeEdits.h"
#include "edit/StructureEdits.h"
#include "graph/Node.h"

// A null edit means refused: error is the reason handed in, refusal the caller's text, written
// only then. Callers may build the edit in the same call that passes the reason, since error is a
// reference and is read only once the edit has been made.
bool DocumentGraphCommands::Keep(std::unique_ptr<Edit> edit, const std::string& error,
                                 std::string& refusal) {
    if (!edit) {
        refusal = error;
        return false;
    }
    if (inGesture) edits.History().KeepInGesture(std::move(edit));
    else edits.History().Keep(std::move(edit));
    return true;
}

void DocumentGraphCommands::BeginGesture() {
    edits.History().EndGesture();  // whatever another panel left open
    edits.History().BeginGesture();
    inGesture = true;
}

void DocumentGraphCommands::EndGesture() {
    // Ends only a gesture begun here, so a stray call cannot close one that another panel has
    // open.
    if (!inGesture) return;
    edits.History().EndGesture();
    inGesture = false;
}

bool DocumentGraphCommands::AddNode(const std::string& className, Vec2 position, int& newId,
                                    std::string& error) {
    if (!edits.HasDocument()) return false;
    char element[96];
    // Nine significant digits are enough to give back the same float. The text stays below 60
    // characters even with the longest numbers, so the buffer holds it.
    std::snprintf(element, sizeof element, "{\"position\": {\"x\": %.9g, \"y\": %.9g}}",
                  static_cast<double>(position.x), static_cast<double>(position.y));
    int32_t made = 0;
    std::string refusal;
    std::unique_ptr<GraphChange> change =
        StructureEdits::Add(edits.Model(), className, element, std::nullopt, made, refusal);
    if (!Keep(std::move(change), refusal, error)) return false;
    // Set only on success; after a refusal the caller's newId is unchanged.
    newId = made;
    return true;
}

bool DocumentGraphCommands::CanConnect(int fromId, int toId, const std::string& slotName,
                                       std::string& error) const {
    return edits.HasDocument() &&
           StructureEdits::CanConnect(edits.Model(), fromId, toId, slotName, error);
}

bool DocumentGraphCommands::Connect(int fromId, int toId, const std::string& slotName, int index,
                                    std::string& error) {
    if (!edits.HasDocument()) return false;
    std::string refusal;
    std::optional<size_t> at;
    // A negative index passes no position at all, as a negative fromId passes no source in
    // Disconnect.
    if (index >= 0) at = static_cast<size_t>(index);
    return Keep(StructureEdits::Connect(edits.Model(), fromId, toId, slotName, at, refusal),
                refusal, error);
}

bool DocumentGraphCommands::Disconnect(int toId, const std::string& slotName, int fromId,
                                       std::string& error) {
    if (!edits.HasDocument()) return false;
    std::string refusal;
    std::optional<int32_t> from;
    if (fromId >= 0) from = fromId;
    return Keep(StructureEdits::Disconnect(edits.Model(), toId, slotName, from, refusal), refusal,
                error);
}

bool DocumentGraphCommands::MoveNodes(const std::vector<NodePlacement>& placements,
                                      std::string& error) {
    if (!edits.HasDocument()) return false;
    // All moves are built before any is applied, so one refused placement leaves every node where
    // it was.
    std::vector<std::unique_ptr<Edit>> moves;
    for (const NodePlacement& placement : placements) {
        std::unique_ptr<Edit> move =
            NodeEdits::Move(edits.Model(), placement.id, placement.position, error);
        if (!move) return false;
        moves.push_back(std::move(move));
    }
    // Outside a gesture the moves are handed over together, so dragging several nodes makes one
    // step.
    if (inGesture)
        for (std::unique_ptr<Edit>& move : moves) edits.History().ApplyInGesture(std::move(move));
    else edits.History().ApplyStep(std::move(moves));
    return true;
}

void DocumentGraphCommands::PlaceOnOpening(const std::vector<NodePlacement>& placements) {
    if (!edits.HasDocument()) return;
    // Laid out for the eye, not edited: no step, and nothing marked unsaved.
    for (const NodePlacement& placement : placements)
        if (Node* node = edits.Model().Find(placement.id))
            node->SetPosition(placement.position.x, placement.position.y);
}

bool DocumentGraphCommands::Remove(const std::vector<int>& ids, std::string& error) {
    if (!edits.HasDocument()) return false;
    // StructureEdits reports the connections it cut here; the caller is not told of them.
    std::vector<std::pair<int32_t, std::string>> disconnected;
    std::string refusal;
    return Keep(StructureEdits::Remove(edits.Model(), std::vector<int32_t>(ids.begin(), ids.end()),
                                       disconnected, refusal),
                refusal, error);
}

bool DocumentGraphCommands::Duplicate(const std::vector<int>& ids, std::vector<int>& newIds,
                                      std::string& error) {
    if (!edits.HasDocument()) return false;
    // The copy goes through a local text, so a duplicate leaves whatever the user copied before
    // alone. Paste then gets an offset of 40, 40 in place of a position.
    std::optional<std::string> text =
        StructureEdits::Copy(edits.Model(), std::vector<int32_t>(ids.begin(), ids.end()), error);
    if (!text) return false;
    StructureEdits::IdMap made;
    std::string refusal;
    if (!Keep(
            StructureEdits::Paste(edits.Model(), *text, std::nullopt, Vec2(40, 40), made, refusal),
            refusal, error))
        return false;
    newIds.clear();
    // Puts the new ids in the order of ids, not of the map: ids 7, 3 with 3 made 11 and 7 made 12
    // give 12, 11.
    for (int id : ids)
        for (const auto& [from, to] : made)
            if (from == id) newIds.push_back(to);
    return true;
}

bool DocumentGraphCommands::Copy(const std::vector<int>& ids, std::string& text,
                                 std::string& error) {
    if (!edits.HasDocument()) return false;
    std::optional<std::string> copied =
        StructureEdits::Copy(edits.Model(), std::vector<int32_t>(ids.begin(), ids.end()), error);
    if (!copied) return false;
    text = *copied;
    return true;
}

bool DocumentGraphCommands::Paste(const std::string& text, Vec2 position, std::vector<int>& newIds,
                                  std::string& error) {
    if (!edits.HasDocument()) return false;
    StructureEdits::IdMap made;
    std::string refusal;
    if (!Keep(StructureEdits::Paste(edits.Model(), text, position, std::nullopt, made, refusal),
              refusal, error))
        return false;
    newIds.clear();
    // Here there are no requested ids to follow, so the new ones come in the map's order.
    for (const auto& [from, to] : made) newIds.push_back(to);
    return true;
}
