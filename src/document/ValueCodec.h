#pragma once
// The one reader and writer of the values a document holds: a value node's
// "value" and a value slot's "default" (numbers, vectors, strings), and the
// rule of which nodes and slots hold such a value. The loader, the saver and
// the control port all go through it, so a value written by one is read by
// the others. Vectors are written as {"x", "y", "z", "w"} objects; a request
// may also give them as arrays of numbers.
#include <optional>
#include <string>
#include <variant>

#include <rapidjson/document.h>

#include "math/Vec.h"

class JSONTextOut;
class Node;
class Slot;

// One value of the value types 0 (float) to 3 (vec4) and 6 (string), the
// alternatives in that order.
using DocumentValue = std::variant<float, Vec2, Vec3, Vec4, std::string>;

enum class ValueForms {
    Document,  // as documents hold them: vectors as objects, any JSON number
    Request,   // also vectors as arrays; numbers must fit a 32-bit float
};

namespace ValueCodec {

// The value type code of each alternative of DocumentValue.
int TypeOf(const DocumentValue& value);

// The value type code of slot when it holds a value a document writes as its
// "default", else -1: only the exact string slot takes a string; the float and
// vector slots accept derived classes (a stub's parameters).
int SlotType(const Slot& slot);

// The value type code of node when its value is a document's "value" payload
// (exactly a "Float", "Vec3" or "Vec4" node, or a vec2 value node), else -1.
// A "String" node's value and the time nodes' are no part of a document.
int NodeType(const Node& node);

// json read as a value of the value type code type, or nothing when it is not one.
std::optional<DocumentValue> Read(const rapidjson::Value& json, int type, ValueForms forms);

// What a value of type must be, for messages: "a number", "an object of
// numbers x, y, z" (with Request forms: "an array of 3 numbers or an object of
// numbers x, y, z").
std::string Expected(int type, ValueForms forms);

// The value in the canonical form.
void Write(JSONTextOut& out, const DocumentValue& value);
// The value of the value type code type read from a value node or a slot
// default of that type (see NodeType and SlotType).
DocumentValue ValueOfNode(const Node& node, int type);
DocumentValue DefaultOfSlot(const Slot& slot, int type);

}  // namespace ValueCodec
