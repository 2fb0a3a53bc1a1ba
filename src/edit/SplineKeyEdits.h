#pragma once
// Edits of one key of a "Float Spline" component: set the key at exactly a
// time (replacing one there) or remove it. Each keeps the component's keys as
// they were and as they become, so undo restores them exactly, tangents and
// order of insertion included, and the spline tells its dependents as it does
// when the loader adds keys. They do not read requests.
#include <memory>
#include <string>

#include "edit/Edit.h"

class Node;

struct KeySettings {
    float value = 0;
    bool autotangent = true;
    bool breakpoint = false;
    bool linear = false;
};

namespace SplineKeyEdits {

// The component type of a document's component name ("base", "noise", ...), or -1.
int ComponentOf(const std::string& name);

// The key at exactly time on component: a key there is replaced by the new one,
// which counts as added last, as if the document had listed it last. Null with
// a sentence in error when node is not a "Float Spline" or component is unknown.
std::unique_ptr<Edit> SetKey(Node& node, const std::string& component, float time,
                             const KeySettings& settings, const std::string& label,
                             std::string& error);

// Null with a sentence in error, as SetKey, and when no key is at exactly time.
std::unique_ptr<Edit> RemoveKey(Node& node, const std::string& component, float time,
                                const std::string& label, std::string& error);

}  // namespace SplineKeyEdits
