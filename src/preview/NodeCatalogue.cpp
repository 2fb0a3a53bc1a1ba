/*
 * Builds the list of node classes by making a short-lived node of each and copying its type and
 * input slots, and matches a wire's loose end against such an entry.
 */
#include "preview/NodeCatalogue.h"

#include <memory>

#include "graph/Node.h"
#include "graph/NodeClass.h"
#include "graph/Slot.h"

std::string ClassFit::SlotFor(const CatalogueClass& candidate, bool& fits) const {
    fits = true;
    switch (need) {
        case Need::Anything: return std::string();
        case Need::GivesType:
            fits = type == AnyType || candidate.type == type;
            return std::string();
        case Need::TakesType:
            // The first matching slot in input order wins; a class without one falls through to
            // the end, where fits becomes false.
            for (const CatalogueSlot& slot : candidate.inputs)
                if (slot.type == AnyType || slot.type == type) return slot.name;
            break;
    }
    fits = false;
    return std::string();
}

const std::vector<CatalogueClass>& NodeCatalogue::Classes() {
    // Filled once, on the first call: a class registered after that does not appear.
    static const std::vector<CatalogueClass> classes = [] {
        std::vector<CatalogueClass> list;
        const NodeClassRegistry& registry = NodeClassRegistry::Instance();
        for (const std::string& name : registry.DisplayNames()) {
            std::unique_ptr<Node> node(registry.Find(name)->Create());
            CatalogueClass entry{name, node->GetType(), {}};
            for (const Slot* slot : node->inputs)
                entry.inputs.push_back(CatalogueSlot{slot->Name(), slot->GetType()});
            list.push_back(std::move(entry));
        }
        return list;
    }();
    return classes;
}
