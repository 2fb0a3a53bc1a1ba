#include "edit/SplineKeyEdits.h"

#include <typeinfo>
#include <vector>

#include "animation/FloatSplineNode.h"
#include "document/DocumentEnums.h"
#include "edit/EditValue.h"

namespace {

struct ComponentState {
    std::vector<SplineKey> keys;
    uint32_t insertions = 0;
};

// Swaps one component of a spline between two whole states of its keys.
class SplineKeysEdit : public Edit {
public:
    SplineKeysEdit(FloatSplineNode& spline, int32_t type, ComponentState before,
                   ComponentState after, std::string what)
        : spline(spline),
          type(type),
          before(std::move(before)),
          after(std::move(after)),
          what(std::move(what)) {}

    void Apply() override { spline.ReplaceKeys(type, after.keys, after.insertions); }
    void Revert() override { spline.ReplaceKeys(type, before.keys, before.insertions); }
    // Keys are compared by what a document holds of them.
    bool Changes() const override {
        if (before.keys.size() != after.keys.size()) return true;
        for (size_t i = 0; i < before.keys.size(); ++i) {
            const SplineKey& a = before.keys[i];
            const SplineKey& b = after.keys[i];
            if (!(a.time == b.time) || !(a.value == b.value) || a.autotangent != b.autotangent ||
                a.breakpoint != b.breakpoint || a.linear != b.linear)
                return true;
        }
        return false;
    }
    std::string Describe() const override { return what; }

private:
    FloatSplineNode& spline;
    const int32_t type;
    const ComponentState before;
    const ComponentState after;
    const std::string what;
};

// The spline and component type, or null with a sentence in error.
FloatSplineNode* FindSpline(Node& node, const std::string& component, const std::string& label,
                            int32_t& type, std::string& error) {
    if (typeid(node) != typeid(FloatSplineNode)) {
        error = "The " + label + " is not a \"Float Spline\".";
        return nullptr;
    }
    type = SplineKeyEdits::ComponentOf(component);
    if (type < 0) {
        error = "A \"Float Spline\" has no component \"" + component +
                "\" (base, noise, beat_spike_intensity, beat_spike_frequency, beat_quantizer).";
        return nullptr;
    }
    return &static_cast<FloatSplineNode&>(node);
}

// Takes every key at exactly time out of component, mending its neighbours'
// automatic tangents; false when there was none.
bool EraseKeysAt(SplineFloatComponent& component, float time) {
    bool erased = false;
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

int ComponentOf(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return -1;
    return SplineComponentNames.GetEnumFromString(name.c_str());
}

std::unique_ptr<Edit> SetKey(Node& node, const std::string& component, float time,
                             const KeySettings& settings, const std::string& label,
                             std::string& error) {
    int32_t type = -1;
    FloatSplineNode* spline = FindSpline(node, component, label, type, error);
    if (!spline) return nullptr;
    SplineFloatComponent scratch = spline->components[type];
    ComponentState before{scratch.keys, scratch.insertions};
    EraseKeysAt(scratch, time);
    // As the loader adds a key: automatic tangents at insertion, then the flags.
    const int32_t index = scratch.AddKey(time, settings.value);
    scratch.keys[index].autotangent = settings.autotangent;
    scratch.UpdateTangents(index);
    scratch.keys[index].breakpoint = settings.breakpoint;
    scratch.keys[index].linear = settings.linear;
    ComponentState after{scratch.keys, scratch.insertions};
    return std::make_unique<SplineKeysEdit>(*spline, type, std::move(before), std::move(after),
                                            "set the " + component + " key of " + label + " at " +
                                                DescribeNumber(time) + " to " +
                                                DescribeNumber(settings.value));
}

std::unique_ptr<Edit> RemoveKey(Node& node, const std::string& component, float time,
                                const std::string& label, std::string& error) {
    int32_t type = -1;
    FloatSplineNode* spline = FindSpline(node, component, label, type, error);
    if (!spline) return nullptr;
    SplineFloatComponent scratch = spline->components[type];
    ComponentState before{scratch.keys, scratch.insertions};
    if (!EraseKeysAt(scratch, time)) {
        error = "The " + component + " component of " + label + " has no key at time " +
                DescribeNumber(time) + ".";
        return nullptr;
    }
    ComponentState after{scratch.keys, scratch.insertions};
    return std::make_unique<SplineKeysEdit>(
        *spline, type, std::move(before), std::move(after),
        "removed the " + component + " key of " + label + " at " + DescribeNumber(time));
}

}  // namespace SplineKeyEdits
