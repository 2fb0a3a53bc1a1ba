#include "graph/SlotName.h"

#include <unordered_map>

SlotName InternSlotName(const std::string& text) {
    // Built on first use: class files intern their names during static initialisation.
    static auto* names = new std::unordered_map<std::string, SlotName>();
    auto found = names->find(text);
    if (found != names->end()) return found->second;
    SlotName name = std::make_shared<const std::string>(text);
    names->emplace(text, name);
    return name;
}
