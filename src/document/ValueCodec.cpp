/*
 * Converts values between JSON, DocumentValue and the graph's nodes and slots. SlotType and
 * NodeType tell which value type an object really holds, or -1; that answer selects the branch in
 * Read, Expected, DefaultOfSlot and ValueOfNode, and the last two cast on the strength of it. Read
 * accepts more spellings but stricter numbers in Request form than in Document form, and Expected
 * words the same rules for messages. Write produces the object form, which Read takes in both.
 */
#include "document/ValueCodec.h"

#include <cmath>
#include <typeinfo>

#include "document/JSONText.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "graph/ValueNode.h"
#include "graph/ValueSlot.h"

namespace {

// Indexed by component number; reading, writing and the messages share this order.
constexpr const char* ComponentNames[] = {"x", "y", "z", "w"};

int ComponentCount(int type) {
    switch (type) {
        case Vec2Type: return 2;
        case Vec3Type: return 3;
        case Vec4Type: return 4;
        default: return 1;
    }
}

// A JSON number as a float; with Request forms it must fit one.
bool ReadNumber(const rapidjson::Value& json, ValueForms forms, float& out) {
    if (!json.IsNumber()) return false;
    // A number such as 1e39 exceeds the largest float, about 3.4e38, and becomes infinity. Request
    // form refuses it, while Document form lets it through.
    out = json.GetFloat();
    return forms == ValueForms::Document || std::isfinite(out);
}

// Reads count numbers from an object or, in Request form only, an array. On failure out may be
// partly filled, so the caller must discard it.
bool ReadComponents(const rapidjson::Value& json, int count, ValueForms forms, float* out) {
    if (json.IsObject()) {
        // Each named component is required; other members are ignored.
        for (int i = 0; i < count; ++i) {
            auto member = json.FindMember(ComponentNames[i]);
            if (member == json.MemberEnd() || !ReadNumber(member->value, forms, out[i]))
                return false;
        }
        return true;
    }
    // The length must match exactly: [1, 2, 3] is no Vec2.
    if (forms == ValueForms::Document || !json.IsArray() ||
        json.Size() != static_cast<rapidjson::SizeType>(count))
        return false;
    for (int i = 0; i < count; ++i)
        if (!ReadNumber(json[static_cast<rapidjson::SizeType>(i)], forms, out[i])) return false;
    return true;
}

// Matches ValueSlot<N> itself by the typeid comparison and classes derived from it by the
// dynamic_cast.
template <int N>
bool IsValueSlot(const Slot& slot) {
    return typeid(slot) == typeid(ValueSlot<N>) || dynamic_cast<const ValueSlot<N>*>(&slot);
}

}  // namespace

namespace ValueCodec {

// The table is indexed by the variant's active alternative, so its order must follow the
// alternatives of DocumentValue: index 1 gives Vec2Type.
int TypeOf(const DocumentValue& value) {
    constexpr int Types[] = {FloatType, Vec2Type, Vec3Type, Vec4Type, StringType};
    return Types[value.index()];
}

// The type a slot reports is not enough, since DefaultOfSlot casts to ValueSlot without a check;
// the class is confirmed as well. A String slot must be exactly ValueSlot<StringType>, so a class
// derived from it gives -1, unlike the numeric types.
int SlotType(const Slot& slot) {
    switch (slot.GetType()) {
        case FloatType: return IsValueSlot<FloatType>(slot) ? FloatType : -1;
        case Vec2Type: return IsValueSlot<Vec2Type>(slot) ? Vec2Type : -1;
        case Vec3Type: return IsValueSlot<Vec3Type>(slot) ? Vec3Type : -1;
        case Vec4Type: return IsValueSlot<Vec4Type>(slot) ? Vec4Type : -1;
        case StringType: return typeid(slot) == typeid(ValueSlot<StringType>) ? StringType : -1;
        default: return -1;
    }
}

// Compares exact classes: a class derived from StaticValueNode gives -1, and so does a node
// holding a string.
int NodeType(const Node& node) {
    const std::type_info& type = typeid(node);
    if (type == typeid(StaticValueNode<FloatType>)) return FloatType;
    if (type == typeid(StaticValueNode<Vec2Type>)) return Vec2Type;
    if (type == typeid(StaticValueNode<Vec3Type>)) return Vec3Type;
    if (type == typeid(StaticValueNode<Vec4Type>)) return Vec4Type;
    return -1;
}

// Gives nullopt when the JSON does not fit the type, and for a type that is not listed, such as
// -1.
std::optional<DocumentValue> Read(const rapidjson::Value& json, int type, ValueForms forms) {
    float c[4] = {};
    switch (type) {
        case FloatType:
            if (!ReadNumber(json, forms, c[0])) return std::nullopt;
            return DocumentValue(c[0]);
        case Vec2Type:
            if (!ReadComponents(json, 2, forms, c)) return std::nullopt;
            return DocumentValue(Vec2(c[0], c[1]));
        case Vec3Type:
            if (!ReadComponents(json, 3, forms, c)) return std::nullopt;
            return DocumentValue(Vec3(c[0], c[1], c[2]));
        case Vec4Type:
            if (!ReadComponents(json, 4, forms, c)) return std::nullopt;
            return DocumentValue(Vec4(c[0], c[1], c[2], c[3]));
        case StringType:
            if (!json.IsString()) return std::nullopt;
            // The length is passed along so that a string containing a zero byte is not cut there.
            return DocumentValue(std::string(json.GetString(), json.GetStringLength()));
        default: return std::nullopt;
    }
}

// For Vec4Type in Request form this gives "an array of 4 numbers or an object of numbers x, y, z,
// w"; in Document form only the object part. Other types give an empty text.
std::string Expected(int type, ValueForms forms) {
    switch (type) {
        case FloatType:
            return forms == ValueForms::Request ? "a number that fits a 32-bit float" : "a number";
        case Vec2Type:
        case Vec3Type:
        case Vec4Type: {
            const int count = ComponentCount(type);
            std::string object = "an object of numbers x, y";
            // Starts at 2 because x and y are already in the text.
            for (int i = 2; i < count; ++i) object += std::string(", ") + ComponentNames[i];
            if (forms == ValueForms::Document) return object;
            return "an array of " + std::to_string(count) + " numbers or " + object;
        }
        case StringType: return "a string";
        default: return "";
    }
}

void Write(JSONTextOut& out, const DocumentValue& value) {
    if (const float* number = std::get_if<float>(&value)) {
        out.Float(*number);
        return;
    }
    if (const std::string* text = std::get_if<std::string>(&value)) {
        out.String(*text);
        return;
    }
    // At most one of the three tests succeeds, as a variant holds one alternative. Indexing from
    // &x relies on each vector storing its components as consecutive floats in the order x, y, z,
    // w.
    const float* components = nullptr;
    int count = 0;
    if (const Vec2* v2 = std::get_if<Vec2>(&value)) components = &v2->x, count = 2;
    if (const Vec3* v3 = std::get_if<Vec3>(&value)) components = &v3->x, count = 3;
    if (const Vec4* v4 = std::get_if<Vec4>(&value)) components = &v4->x, count = 4;
    out.Put('{');
    for (int i = 0; i < count; ++i) {
        // Separates members without a trailing comma: a Vec2 becomes {"x": ..., "y": ...}.
        if (i) out.Put(", ");
        out.Put('"');
        out.Put(ComponentNames[i]);
        out.Put("\": ");
        out.Float(components[i]);
    }
    out.Put('}');
}

// type must be what NodeType returned for this same node. The casts are unchecked and any unlisted
// type is treated as Vec4Type, so -1 must be filtered out before the call.
DocumentValue ValueOfNode(const Node& node, int type) {
    switch (type) {
        case FloatType: return static_cast<const StaticValueNode<FloatType>&>(node).value;
        case Vec2Type: return static_cast<const StaticValueNode<Vec2Type>&>(node).value;
        case Vec3Type: return static_cast<const StaticValueNode<Vec3Type>&>(node).value;
        default: return static_cast<const StaticValueNode<Vec4Type>&>(node).value;
    }
}

// The same contract with SlotType, except that here an unlisted type falls to the String cast.
DocumentValue DefaultOfSlot(const Slot& slot, int type) {
    switch (type) {
        case FloatType: return static_cast<const ValueSlot<FloatType>&>(slot).Default();
        case Vec2Type: return static_cast<const ValueSlot<Vec2Type>&>(slot).Default();
        case Vec3Type: return static_cast<const ValueSlot<Vec3Type>&>(slot).Default();
        case Vec4Type: return static_cast<const ValueSlot<Vec4Type>&>(slot).Default();
        default: return static_cast<const ValueSlot<StringType>&>(slot).Default();
    }
}

}  // namespace ValueCodec
