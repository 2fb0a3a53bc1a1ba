/*
 * Makes the edits that set a value node's own value or the default of an input slot. The makers
 * find the target, check that the new value has its type and read the present value, but write
 * nothing; the change happens when Apply is called on the edit returned. Edits remember a node by
 * id and a slot by handle, and look both up again for each write, so they hold no pointers to
 * nodes that may be gone. A refusal returns null with a sentence in error.
 */
#include "edit/ValueEdits.h"

#include "edit/DocumentModel.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "graph/ValueNode.h"
#include "graph/ValueSlot.h"

namespace {

// Where a value edit writes: a value node's value, or one slot's default.
struct ValueTarget {
    int32_t id;
    std::optional<SlotHandle> slot;  // none: the node's own value

    // Two targets match when they have the same id and both mean the node's own value, or both a
    // slot at the same place. Slot names are not compared. Testing has_value first makes it valid
    // to dereference other.slot once slot is set.
    bool operator==(const ValueTarget& other) const {
        return id == other.id && slot.has_value() == other.slot.has_value() &&
               (!slot || slot->place == other.slot->place);
    }
};

// Writes one value into its target, and the old one back. The target is found
// again each time; a target that is gone or no longer of the type is left alone.
template <int N>
class ValueEdit : public Edit {
public:
    // Only stores the two values. The model is held by reference and must outlive the edit.
    ValueEdit(DocumentModel& model, ValueTarget target, const ValueOf<N>& before,
              const ValueOf<N>& after)
        : model(model), target(std::move(target)), before(before), after(after) {}

    void Apply() override { Write(after); }
    void Revert() override { Write(before); }
    // False when the old and new values do not differ, as judged by ValuesDiffer.
    bool Changes() const override { return ValuesDiffer(before, after); }
    std::string Describe() const override {
        std::string what = ValueEdits::Label(target.id);
        if (target.slot) what += " \"" + target.slot->name + "\"";
        return "set " + what + " to " + DescribeEditValue(EditValue(after));
    }
    // Merges a later edit of the same target into this one, as when a value is dragged. Only after
    // is replaced: 1 to 2 followed by 2 to 5 becomes 1 to 5, and Revert goes back to 1. It writes
    // nothing itself.
    bool Absorb(const Edit& later) override {
        // The cast gives null for another kind of edit and for a value edit of another type, so it
        // must be tested before target and model are compared.
        auto* same = dynamic_cast<const ValueEdit<N>*>(&later);
        if (!same || !(same->target == target) || &same->model != &model) return false;
        after = same->after;
        return true;
    }

private:
    void Write(const ValueOf<N>& value) {
        Node* node = model.Find(target.id);
        if (!node) return;
        if (!target.slot) {
            // The static_cast is valid only for a node of this very type, so the type is tested on
            // each write and not just when the edit was made.
            if (ValueCodec::NodeType(*node) == N)
                static_cast<StaticValueNode<N>&>(*node).SetValue(value);
            return;
        }
        // Resolve may find no slot on the node as it is now, and then the write is skipped.
        Slot* slot = target.slot->Resolve(*node);
        if (slot && ValueCodec::SlotType(*slot) == N)
            static_cast<ValueSlot<N>&>(*slot).SetDefault(value);
    }

    DocumentModel& model;
    const ValueTarget target;
    const ValueOf<N> before;
    // Not const like before, because Absorb moves the end of the edit forward while its start
    // stays fixed.
    ValueOf<N> after;
};

// Turns the type known at run time into the matching ValueEdit template. before and after must
// hold the same type, or std::get throws; both callers ensure this by comparing the new value's
// type with the target's and reading the old value as that type.
std::unique_ptr<Edit> MakeEdit(DocumentModel& model, ValueTarget target, const EditValue& before,
                               const EditValue& after) {
    switch (ValueCodec::TypeOf(after)) {
        case FloatType:
            return std::make_unique<ValueEdit<FloatType>>(
                model, std::move(target), std::get<float>(before), std::get<float>(after));
        case Vec2Type:
            return std::make_unique<ValueEdit<Vec2Type>>(
                model, std::move(target), std::get<Vec2>(before), std::get<Vec2>(after));
        case Vec3Type:
            return std::make_unique<ValueEdit<Vec3Type>>(
                model, std::move(target), std::get<Vec3>(before), std::get<Vec3>(after));
        case Vec4Type:
            return std::make_unique<ValueEdit<Vec4Type>>(
                model, std::move(target), std::get<Vec4>(before), std::get<Vec4>(after));
        // Takes strings, and would throw on any type that has no case above.
        default:
            return std::make_unique<ValueEdit<StringType>>(model, std::move(target),
                                                           std::get<std::string>(before),
                                                           std::get<std::string>(after));
    }
}

Node* FindNode(DocumentModel& model, int32_t id, std::string& error) {
    Node* node = model.Find(id);
    if (!node) error = "No node has the id " + std::to_string(id) + ".";
    return node;
}

}  // namespace

namespace ValueEdits {

// Used in refusals and in Describe alike, so node 12 reads as "node 12" in both.
std::string Label(int32_t id) { return "node " + std::to_string(id); }

std::unique_ptr<Edit> SetNodeValue(DocumentModel& model, int32_t id, const EditValue& value,
                                   std::string& error) {
    Node* node = FindNode(model, id, error);
    if (!node) return nullptr;
    const int type = ValueCodec::NodeType(*node);
    if (type < 0) {
        error = "The " + Label(id) + " is not a value node (\"Float\", \"Vec3\" or \"Vec4\").";
        return nullptr;
    }
    // Types must match exactly and nothing is converted: a single float is refused for a Vec3
    // node.
    if (ValueCodec::TypeOf(value) != type) {
        error = "The value of " + Label(id) + " must be " +
                ValueCodec::Expected(type, ValueForms::Request) + ".";
        return nullptr;
    }
    // The present value is read here, when the edit is made, and becomes what Revert writes back.
    // Make the edit just before applying it, or an undo would restore an older value.
    return MakeEdit(model, ValueTarget{id, std::nullopt}, ValueCodec::ValueOfNode(*node, type),
                    value);
}

std::unique_ptr<Edit> SetSlotDefault(DocumentModel& model, int32_t id, const SlotHandle& handle,
                                     const EditValue& value, std::string& error) {
    Node* node = FindNode(model, id, error);
    if (!node) return nullptr;
    // Resolved here only to check the slot and read its default; the edit keeps the handle, not
    // this pointer.
    Slot* slot = handle.Resolve(*node);
    const std::string what = Label(id) + " \"" + handle.name + "\"";
    if (!slot) {
        error = "The " + Label(id) + " has no input slot \"" + handle.name + "\".";
        return nullptr;
    }
    const int type = ValueCodec::SlotType(*slot);
    // A negative type marks a slot that holds no value, such as one that has no default to set.
    if (type < 0) {
        error = "The slot " + what + " is not a value slot.";
        return nullptr;
    }
    if (ValueCodec::TypeOf(value) != type) {
        error = "The value of " + what + " must be " +
                ValueCodec::Expected(type, ValueForms::Request) + ".";
        return nullptr;
    }
    return MakeEdit(model, ValueTarget{id, handle}, ValueCodec::DefaultOfSlot(*slot, type), value);
}

// Turns the name into a handle and leaves the type checks to the overload above, which finds the
// node again by its id.
std::unique_ptr<Edit> SetSlotDefault(DocumentModel& model, int32_t id, std::string_view slotName,
                                     const EditValue& value, std::string& error) {
    Node* node = FindNode(model, id, error);
    if (!node) return nullptr;
    std::optional<SlotHandle> handle = SlotHandle::Named(*node, slotName);
    if (!handle) {
        error = "The " + Label(id) + " has no input slot \"" + std::string(slotName) + "\".";
        return nullptr;
    }
    return SetSlotDefault(model, id, *handle, value, error);
}

}  // namespace ValueEdits
