#pragma once
// The node classes an author can add from the graph panel, each with the type
// it gives and the input slots it takes, read once from a node of each class
// made and freed again. It tells which classes fit a wire being dragged: a
// class that takes what an output gives, or one that gives what an input takes.
#include <cstdint>
#include <string>
#include <vector>

struct CatalogueSlot {
    std::string name;
    int32_t type = 0;  // NodeType code
};

struct CatalogueClass {
    std::string name;
    int32_t type = 0;  // the NodeType code of its nodes
    std::vector<CatalogueSlot> inputs;
};

// What a class must fit to be offered: anything, or a wire's loose end.
struct ClassFit {
    enum class Need { Anything, TakesType, GivesType };
    Need need = Need::Anything;
    int32_t type = 0;  // the type taken or given

    // The slot of candidate that would take the wire ("" for the class's output,
    // or when it does not fit; fits is false then).
    std::string SlotFor(const CatalogueClass& candidate, bool& fits) const;
};

namespace NodeCatalogue {

// Every registered class, by name; built on first use.
const std::vector<CatalogueClass>& Classes();

}  // namespace NodeCatalogue
