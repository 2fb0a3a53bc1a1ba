/*
 * Turns members of parsed JSON values into C++ numbers, strings and vectors, testing the type
 * ahead of each conversion. The scalar readers look a key up through FindMember and write their
 * out argument only after the value has passed its test. The vector readers gather components in a
 * local array through ReadFloat, so a failure part way hands the caller nothing half-filled.
 */
#include "document/JSONReaders.h"

const rapidjson::Value* FindMember(const rapidjson::Value& object, const char* key) {
    // RapidJSON's own FindMember asserts on a value that is not an object, so this test has to
    // come first.
    if (!object.IsObject()) return nullptr;
    auto member = object.FindMember(key);
    // The pointer leads into object's own storage: it is good only while object lives and is not
    // changed.
    return member == object.MemberEnd() ? nullptr : &member->value;
}

bool ReadFloat(const rapidjson::Value& object, const char* key, float& out) {
    const rapidjson::Value* value = FindMember(object, key);
    if (!value || !value->IsNumber()) return false;
    out = value->GetFloat();
    return true;
}

bool ReadInt(const rapidjson::Value& object, const char* key, int32_t& out) {
    const rapidjson::Value* value = FindMember(object, key);
    // IsInt is false for 3.0 and for 2147483648, so both are refused, not rounded or cut.
    if (!value || !value->IsInt()) return false;
    out = value->GetInt();
    return true;
}

bool ReadBool(const rapidjson::Value& object, const char* key, bool& out) {
    const rapidjson::Value* value = FindMember(object, key);
    if (!value || !value->IsBool()) return false;
    out = value->GetBool();
    return true;
}

bool ReadString(const rapidjson::Value& object, const char* key, std::string& out) {
    const rapidjson::Value* value = FindMember(object, key);
    if (!value || !value->IsString()) return false;
    out.assign(value->GetString(), value->GetStringLength());
    return true;
}

namespace {

// Reads the first count of "x", "y", "z", "w" into components.
bool ReadComponents(const rapidjson::Value& object, float* components, int count) {
    static const char* const Names[] = {"x", "y", "z", "w"};
    for (int i = 0; i < count; ++i)
        if (!ReadFloat(object, Names[i], components[i])) return false;
    return true;
}

}  // namespace

std::optional<Vec2> ReadVec2(const rapidjson::Value& object) {
    float c[2];
    if (!ReadComponents(object, c, 2)) return std::nullopt;
    return Vec2(c[0], c[1]);
}

std::optional<Vec3> ReadVec3(const rapidjson::Value& object) {
    float c[3];
    if (!ReadComponents(object, c, 3)) return std::nullopt;
    return Vec3(c[0], c[1], c[2]);
}

std::optional<Vec4> ReadVec4(const rapidjson::Value& object) {
    float c[4];
    if (!ReadComponents(object, c, 4)) return std::nullopt;
    return Vec4(c[0], c[1], c[2], c[3]);
}

std::optional<int32_t> NumberToId(const rapidjson::Value& number) {
    if (number.IsInt()) return number.GetInt();
    if (!number.IsNumber()) return std::nullopt;
    // 2.9 gives 2 and -2147483648.5 gives -2147483648, while 2147483648 gets this far and is then
    // refused.
    double value = number.GetDouble();
    // Truncation of a double outside the int32 range is undefined: refuse it.
    if (!(value > -2147483649.0 && value < 2147483648.0)) return std::nullopt;
    return static_cast<int32_t>(value);
}
