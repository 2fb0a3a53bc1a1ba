#pragma once
// Edits of one key of a "Float Spline" component: set the key at exactly a
// time (replacing one there) or remove it. Each keeps the component's keys as
// they were and as they become, so undo restores them exactly, tangents and
// order of insertion included, and the spline tells its dependents as it does
// when the loader adds keys. They name the spline by id; they do not read
// requests.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "animation/SplineComponentType.h"
#include "edit/Edit.h"

class DocumentModel;

struct KeySettings {
    float value = 0;
    bool autotangent = true;
    bool breakpoint = false;
    bool linear = false;
};

namespace SplineKeyEdits {

// The component of a document's component name ("base", "noise", ...), or nothing.
std::optional<SplineComponentType> ComponentOf(const std::string& name);
// The document's name of component.
const char* NameOf(SplineComponentType component);

// The key at exactly time on component: a key there is replaced by the new one,
// which counts as added last, as if the document had listed it last. Null with
// a sentence in error when id names no "Float Spline".
std::unique_ptr<Edit> SetKey(DocumentModel& model, int32_t id, SplineComponentType component,
                             float time, const KeySettings& settings, std::string& error);

// Null with a sentence in error, as SetKey, and when no key is at exactly time.
std::unique_ptr<Edit> RemoveKey(DocumentModel& model, int32_t id, SplineComponentType component,
                                float time, std::string& error);

// "A "Float Spline" has no component "x" (base, noise, ...)."
std::string UnknownComponent(const std::string& name);

}  // namespace SplineKeyEdits
