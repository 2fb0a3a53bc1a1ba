#pragma once
// The graph node of one shader stub: holds the stub's text in its "Source"
// slot, analyses it when evaluated after a change and offers one input slot
// per parameter. A parameter slot takes a value node (which becomes a uniform)
// or another stub (whose function result is passed in). Slots of parameters
// that keep their name and type survive an edit with their connection.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "graph/Node.h"
#include "graph/ValueSlot.h"
#include "shaders/StubMetadata.h"

class StubNode : public Node {
public:
    StubNode();
    ~StubNode() override;

    void Operate() override;
    void HandleMessage(const Message& message) override;

    // The current metadata, or null before the first successful analysis.
    const StubMetadata* GetMetadata() const { return metadata.get(); }
    // The slot of metadata->params[index], or null for a parameter that has none
    // (mat4, void) and for an index outside the parameter list.
    Slot* GetParameterSlot(size_t index) const;
    // The slot of the first parameter of that name, or null.
    Slot* FindParameterSlot(const std::string& parameterName) const;

    // The stub's text: set with SetDefault, or connected to a string node.
    ValueSlot<StringType> source;
    // The file of the document the stub was loaded from ("demo.vtr"), for
    // messages; empty for the library's stubs and those made in code.
    std::string document;

private:
    void RebuildParameterSlots();
    bool IsParameterSlot(const Slot* slot) const;

    std::unique_ptr<StubMetadata> metadata;
    std::vector<Slot*> parameterMap;  // one entry per metadata->params, null for none
    std::unordered_map<std::string, Slot*> parameterIndex;  // name to slot, first of a name wins
    std::vector<std::unique_ptr<Slot>> parameterSlots;      // owned, in the order they were made
    bool rebuilding = false;  // slot creation may lead back here: one analysis at a time
};
