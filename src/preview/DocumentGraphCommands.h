#pragma once
// The graph panel's structure edits on the open document, through the edit
// core: each call is one undo step of the document's history, or part of the
// gesture under way, and a refusal is the core's own sentence.
#include "edit/EditSession.h"
#include "preview/GraphCommands.h"

class DocumentGraphCommands : public GraphCommands {
public:
    explicit DocumentGraphCommands(EditSession& edits) : edits(edits) {}

    void BeginGesture() override;
    void EndGesture() override;
    bool AddNode(const std::string& className, Vec2 position, int& newId,
                 std::string& error) override;
    bool CanConnect(int fromId, int toId, const std::string& slotName,
                    std::string& error) const override;
    bool Connect(int fromId, int toId, const std::string& slotName, int index,
                 std::string& error) override;
    bool Disconnect(int toId, const std::string& slotName, int fromId, std::string& error) override;
    bool MoveNodes(const std::vector<NodePlacement>& placements, std::string& error) override;
    void PlaceOnOpening(const std::vector<NodePlacement>& placements) override;
    bool Remove(const std::vector<int>& ids, std::string& error) override;
    bool Duplicate(const std::vector<int>& ids, std::vector<int>& newIds,
                   std::string& error) override;
    bool Copy(const std::vector<int>& ids, std::string& text, std::string& error) override;
    bool Paste(const std::string& text, Vec2 position, std::vector<int>& newIds,
               std::string& error) override;

private:
    // Keeps an applied edit: in the gesture under way, else as a step of its own.
    bool Keep(std::unique_ptr<Edit> edit, const std::string& error, std::string& refusal);

    EditSession& edits;
    bool inGesture = false;
};
