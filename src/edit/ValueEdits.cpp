#include "edit/ValueEdits.h"

#include <typeinfo>

#include "graph/Node.h"
#include "graph/Slot.h"
#include "graph/ValueSlot.h"
#include "shaders/StubNode.h"

namespace {

// The value type code of each alternative of EditValue, in order.
constexpr int VariantTypes[] = {FloatType, Vec2Type, Vec3Type, Vec4Type, StringType};
static_assert(sizeof VariantTypes / sizeof VariantTypes[0] == std::variant_size_v<EditValue>);

template <int N>
constexpr size_t VariantIndex() {
    for (size_t i = 0; i < std::variant_size_v<EditValue>; ++i)
        if (VariantTypes[i] == N) return i;
    return std::variant_size_v<EditValue>;
}

template <int N>
void Write(StaticValueNode<N>& node, const ValueOf<N>& value) {
    node.SetValue(value);
}
template <int N>
void Write(ValueSlot<N>& slot, const ValueOf<N>& value) {
    slot.SetDefault(value);
}
template <int N>
const ValueOf<N>& Read(StaticValueNode<N>& node) {
    return node.value;
}
template <int N>
const ValueOf<N>& Read(ValueSlot<N>& slot) {
    return slot.Default();
}

// Writes one value into a value node or a slot default, and the old one back.
template <int N, typename Target>
class ValueEdit : public Edit {
public:
    ValueEdit(Target& target, const ValueOf<N>& value, std::string what)
        : target(target), before(Read<N>(target)), after(value), what(std::move(what)) {}

    void Apply() override { Write<N>(target, after); }
    void Revert() override { Write<N>(target, before); }
    bool Changes() const override { return ValuesDiffer(before, after); }
    std::string Describe() const override {
        return "set " + what + " to " +
               DescribeEditValue(EditValue(std::in_place_index<VariantIndex<N>()>, after));
    }

private:
    Target& target;
    const ValueOf<N> before;
    const ValueOf<N> after;
    const std::string what;
};

template <int N>
std::unique_ptr<Edit> NodeEdit(Node& node, const EditValue& value, const std::string& label) {
    auto& valueNode = static_cast<StaticValueNode<N>&>(node);
    return std::make_unique<ValueEdit<N, StaticValueNode<N>>>(
        valueNode, std::get<VariantIndex<N>()>(value), label);
}

template <int N>
std::unique_ptr<Edit> SlotEdit(Slot& slot, const EditValue& value, const std::string& what) {
    auto& valueSlot = static_cast<ValueSlot<N>&>(slot);
    return std::make_unique<ValueEdit<N, ValueSlot<N>>>(valueSlot,
                                                        std::get<VariantIndex<N>()>(value), what);
}

}  // namespace

namespace ValueEdits {

int NodeValueType(const Node& node) {
    const std::type_info& type = typeid(node);
    if (type == typeid(StaticValueNode<FloatType>)) return FloatType;
    if (type == typeid(StaticValueNode<Vec2Type>)) return Vec2Type;
    if (type == typeid(StaticValueNode<Vec3Type>)) return Vec3Type;
    if (type == typeid(StaticValueNode<Vec4Type>)) return Vec4Type;
    return -1;
}

int SlotValueType(Slot& slot) {
    switch (slot.GetType()) {
        case FloatType: return dynamic_cast<ValueSlot<FloatType>*>(&slot) ? FloatType : -1;
        case Vec2Type: return dynamic_cast<ValueSlot<Vec2Type>*>(&slot) ? Vec2Type : -1;
        case Vec3Type: return dynamic_cast<ValueSlot<Vec3Type>*>(&slot) ? Vec3Type : -1;
        case Vec4Type: return dynamic_cast<ValueSlot<Vec4Type>*>(&slot) ? Vec4Type : -1;
        case StringType: return typeid(slot) == typeid(ValueSlot<StringType>) ? StringType : -1;
        default: return -1;
    }
}

const char* ExpectedValue(int typeCode) {
    switch (typeCode) {
        case FloatType: return "a number";
        case Vec2Type: return "an array of 2 numbers";
        case Vec3Type: return "an array of 3 numbers";
        case Vec4Type: return "an array of 4 numbers";
        case StringType: return "a string";
        default: return "";
    }
}

std::unique_ptr<Edit> SetNodeValue(Node& node, const EditValue& value, const std::string& label,
                                   std::string& error) {
    const int type = NodeValueType(node);
    if (type < 0) {
        error = "The " + label + " is not a value node (\"Float\", \"Vec3\" or \"Vec4\").";
        return nullptr;
    }
    if (VariantTypes[value.index()] != type) {
        error = std::string("The value of ") + label + " must be " + ExpectedValue(type) + ".";
        return nullptr;
    }
    switch (type) {
        case FloatType: return NodeEdit<FloatType>(node, value, label);
        case Vec2Type: return NodeEdit<Vec2Type>(node, value, label);
        case Vec3Type: return NodeEdit<Vec3Type>(node, value, label);
        default: return NodeEdit<Vec4Type>(node, value, label);
    }
}

std::unique_ptr<Edit> SetSlotDefault(Node& node, const std::string& slotName,
                                     const EditValue& value, const std::string& label,
                                     std::string& error) {
    Slot* found = nullptr;
    // A stub's text is no input, but it is the value a document gives the stub.
    if (auto* stub = dynamic_cast<StubNode*>(&node); stub && slotName == "Source")
        found = &stub->source;
    for (Slot* slot : node.inputs) {
        if (found) break;
        if (slot->Name() == slotName) {
            found = slot;
            break;
        }
    }
    const std::string what = label + " \"" + slotName + "\"";
    if (!found) {
        error = "The " + label + " has no input slot \"" + slotName + "\".";
        return nullptr;
    }
    const int type = SlotValueType(*found);
    if (type < 0) {
        error = "The slot " + what + " is not a value slot.";
        return nullptr;
    }
    if (VariantTypes[value.index()] != type) {
        error = "The value of " + what + " must be " + ExpectedValue(type) + ".";
        return nullptr;
    }
    switch (type) {
        case FloatType: return SlotEdit<FloatType>(*found, value, what);
        case Vec2Type: return SlotEdit<Vec2Type>(*found, value, what);
        case Vec3Type: return SlotEdit<Vec3Type>(*found, value, what);
        case Vec4Type: return SlotEdit<Vec4Type>(*found, value, what);
        default: return SlotEdit<StringType>(*found, value, what);
    }
}

}  // namespace ValueEdits
