/*
 * Loads a value node's "value" member through ValueCodec. The exported functions differ just in
 * their node type, from which the shared template deduces N; N then serves both as the codec's
 * type code and as the choice of the alternative taken from the result.
 */
#include "document/ValuePayloads.h"

#include "document/JSONReaders.h"
#include "document/ValueCodec.h"

namespace {

// Reads "value" as the node's value type and stores it by the change rule.
template <int N>
PayloadResult DeserializeValueNode(const rapidjson::Value& element, StaticValueNode<N>& node) {
    const rapidjson::Value* json = FindMember(element, "value");
    std::optional<DocumentValue> value =
        json ? ValueCodec::Read(*json, N, ValueForms::Document) : std::nullopt;
    // A missing member and one of the wrong form both end here, before the node is touched, so a
    // malformed element leaves the node's value as it was.
    if (!value)
        return PayloadResult::Malformed("value",
                                        ValueCodec::Expected(N, ValueForms::Document).c_str());
    node.SetValue(std::get<ValueOf<N>>(*value));
    return PayloadResult::Loaded();
}

}  // namespace

PayloadResult DeserializeFloatNode(const rapidjson::Value& element,
                                   StaticValueNode<FloatType>& node) {
    return DeserializeValueNode(element, node);
}

PayloadResult DeserializeVec3Node(const rapidjson::Value& element,
                                  StaticValueNode<Vec3Type>& node) {
    return DeserializeValueNode(element, node);
}

PayloadResult DeserializeVec4Node(const rapidjson::Value& element,
                                  StaticValueNode<Vec4Type>& node) {
    return DeserializeValueNode(element, node);
}
