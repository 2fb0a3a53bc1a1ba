/*
 * Builds edits of one spline component by working on a copy of it. SetKey and RemoveKey change a
 * scratch component and store its keys and insertion count from before and after in a
 * SplineKeysEdit. The spline in the document changes when Apply or Revert writes one of those two
 * states through ReplaceKeys. A missing node, a node of another class or a missing key to remove
 * gives null with error filled.
 */
#include "edit/SplineKeyEdits.h"

#include <typeinfo>
#include <vector>

#include "animation/FloatSplineNode.h"
#include "document/DocumentEnums.h"
#include "edit/DocumentModel.h"
#include "edit/EditValue.h"
#include "edit/ValueEdits.h"

namespace {

// What ReplaceKeys needs to restore a component: the keys and the insertion count that belongs to
// them.
struct ComponentState {
    std::vector<SplineKey> keys;
    uint32_t insertions = 0;
};

// Accepts null, so the result of Find can go straight in. The class must match exactly; a derived
// one gives null.
FloatSplineNode* SplineOf(Node* node) {
    return node && typeid(*node) == typeid(FloatSplineNode) ? static_cast<FloatSplineNode*>(node)
                                                            : nullptr;
}

// Swaps one component of a spline between two whole states of its keys.
class SplineKeysEdit : public Edit {
public:
    SplineKeysEdit(DocumentModel& model, int32_t id, SplineComponentType component,
                   ComponentState before, ComponentState after, std::string what)
        : model(model),
          id(id),
          component(component),
          before(std::move(before)),
          after(std::move(after)),
          what(std::move(what)) {}

    void Apply() override { Write(after); }
    void Revert() override { Write(before); }
    // Keys are compared by what a document holds of them.
    bool Changes() const override {
        if (before.keys.size() != after.keys.size()) return true;
        for (size_t i = 0; i < before.keys.size(); ++i) {
            const SplineKey& a = before.keys[i];
            const SplineKey& b = after.keys[i];
            // The negated == makes a NaN on either side count as a change. Tangents and the
            // insertion count are left out of the comparison.
            if (!(a.time == b.time) || !(a.value == b.value) || a.autotangent != b.autotangent ||
                a.breakpoint != b.breakpoint || a.linear != b.linear)
                return true;
        }
        return false;
    }
    std::string Describe() const override { return what; }
    // Takes over the later edit's result but keeps its own before, so one undo goes back past the
    // whole gesture: 1 to 2 followed by 2 to 3 becomes 1 to 3. Edits of another spline, component
    // or model stay separate.
    bool Absorb(const Edit& later) override {
        auto* same = dynamic_cast<const SplineKeysEdit*>(&later);
        if (!same || same->id != id || same->component != component || &same->model != &model)
            return false;
        after = same->after;
        what = same->what;
        return true;
    }

private:
    // Finds the spline again by id at each call, and does nothing when the id no longer names one.
    void Write(const ComponentState& state) {
        if (FloatSplineNode* spline = SplineOf(model.Find(id)))
            spline->ReplaceKeys(component, state.keys, state.insertions);
    }

    DocumentModel& model;
    const int32_t id;
    const SplineComponentType component;
    const ComponentState before;
    ComponentState after;
    std::string what;
};

FloatSplineNode* FindSpline(DocumentModel& model, int32_t id, std::string& error) {
    Node* node = model.Find(id);
    if (!node) {
        error = "No node has the id " + std::to_string(id) + ".";
        return nullptr;
    }
    FloatSplineNode* spline = SplineOf(node);
    if (!spline) error = "The " + ValueEdits::Label(id) + " is not a \"Float Spline\".";
    return spline;
}

// Takes every key at exactly time out of component, mending its neighbours'
// automatic tangents; false when there was none.
bool EraseKeysAt(SplineFloatComponent& component, float time) {
    bool erased = false;
    // Runs from the back, so erasing a key does not shift those still to be looked at. With keys
    // at 0, 1 and 2, erasing the one at 1 leaves its old neighbours at indices 0 and 1, the two
    // whose tangents are updated.
    for (int32_t i = component.KeyCount() - 1; i >= 0; --i) {
        if (!(component.keys[i].time == time)) continue;
        component.keys.erase(component.keys.begin() + i);
        component.UpdateTangents(i - 1);
        component.UpdateTangents(i);
        erased = true;
    }
    return erased;
}

}  // namespace

namespace SplineKeyEdits {

std::optional<SplineComponentType> ComponentOf(const std::string& name) {
    // The lookup below takes a C string, which ends at the first null character; without this test
    // "base" followed by a null and more text would pass for "base".
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    const int32_t type = SplineComponentNames.GetEnumFromString(name.c_str());
    // Keeps the result usable as an index into a spline's components.
    if (type < 0 || type >= SplineComponentCount) return std::nullopt;
    return static_cast<SplineComponentType>(type);
}

const char* NameOf(SplineComponentType component) {
    return SplineComponentNames.GetStringFromEnum(component);
}

std::string UnknownComponent(const std::string& name) {
    return "A \"Float Spline\" has no component \"" + name +
           "\" (base, noise, beat_spike_intensity, beat_spike_frequency, beat_quantizer).";
}

std::unique_ptr<Edit> SetKey(DocumentModel& model, int32_t id, SplineComponentType component,
                             float time, const KeySettings& settings, std::string& error) {
    FloatSplineNode* spline = FindSpline(model, id, error);
    if (!spline) return nullptr;
    // A copy, so the document's spline stays untouched until the edit is applied.
    SplineFloatComponent scratch = spline->components[component];
    ComponentState before{scratch.keys, scratch.insertions};
    // Clears the time first, so that two keys at 1.5 and a new one there leave just the new one.
    // Finding none is no error here, unlike in RemoveKey.
    EraseKeysAt(scratch, time);
    scratch.AddDocumentKey(time, settings.value, settings.autotangent, settings.breakpoint,
                           settings.linear);
    ComponentState after{scratch.keys, scratch.insertions};
    return std::make_unique<SplineKeysEdit>(
        model, id, component, std::move(before), std::move(after),
        std::string("set the ") + NameOf(component) + " key of " + ValueEdits::Label(id) + " at " +
            DescribeNumber(time) + " to " + DescribeNumber(settings.value));
}

std::unique_ptr<Edit> RemoveKey(DocumentModel& model, int32_t id, SplineComponentType component,
                                float time, std::string& error) {
    FloatSplineNode* spline = FindSpline(model, id, error);
    if (!spline) return nullptr;
    SplineFloatComponent scratch = spline->components[component];
    ComponentState before{scratch.keys, scratch.insertions};
    // Only an exact match counts: asking for 1.5001 does not find a key at 1.5. The scratch copy
    // is simply dropped on failure.
    if (!EraseKeysAt(scratch, time)) {
        error = std::string("The ") + NameOf(component) + " component of " + ValueEdits::Label(id) +
                " has no key at time " + DescribeNumber(time) + ".";
        return nullptr;
    }
    ComponentState after{scratch.keys, scratch.insertions};
    return std::make_unique<SplineKeysEdit>(
        model, id, component, std::move(before), std::move(after),
        std::string("removed the ") + NameOf(component) + " key of " + ValueEdits::Label(id) +
            " at " + DescribeNumber(time));
}

}  // namespace SplineKeyEdits
