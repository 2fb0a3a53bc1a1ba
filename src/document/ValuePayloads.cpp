#include "document/ValuePayloads.h"

#include <optional>

#include "document/JSONReaders.h"

namespace {

// Reads the vector object "value" with read and stores it by the change rule.
template <int N>
PayloadResult DeserializeVectorNode(const rapidjson::Value& element, StaticValueNode<N>& node,
                                    std::optional<ValueOf<N>> (*read)(const rapidjson::Value&),
                                    const char* expected) {
    const rapidjson::Value* object = FindMember(element, "value");
    std::optional<ValueOf<N>> value = object ? read(*object) : std::nullopt;
    if (!value) return PayloadResult::Malformed("value", expected);
    node.SetValue(*value);
    return PayloadResult::Loaded();
}

}  // namespace

PayloadResult DeserializeFloatNode(const rapidjson::Value& element,
                                   StaticValueNode<FloatType>& node) {
    float value = 0.0f;
    if (!ReadFloat(element, "value", value)) return PayloadResult::Malformed("value", "a number");
    node.SetValue(value);
    return PayloadResult::Loaded();
}

PayloadResult DeserializeVec3Node(const rapidjson::Value& element,
                                  StaticValueNode<Vec3Type>& node) {
    return DeserializeVectorNode(element, node, ReadVec3, "an object of numbers x, y, z");
}

PayloadResult DeserializeVec4Node(const rapidjson::Value& element,
                                  StaticValueNode<Vec4Type>& node) {
    return DeserializeVectorNode(element, node, ReadVec4, "an object of numbers x, y, z, w");
}
