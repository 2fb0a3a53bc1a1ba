#pragma once
// Typed reads of document members. Every read checks the JSON type first, so a
// malformed document never reaches a RapidJSON accessor of the wrong type.
#include <cstdint>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "math/Vec.h"

// The member key of object; null when object is not an object or has no such member.
const rapidjson::Value* FindMember(const rapidjson::Value& object, const char* key);

// Each answers false, leaving out unchanged, when the member is missing or of another type.
bool ReadFloat(const rapidjson::Value& object, const char* key, float& out);  // any number
bool ReadInt(const rapidjson::Value& object, const char* key,
             int32_t& out);  // a signed 32-bit integer
bool ReadBool(const rapidjson::Value& object, const char* key, bool& out);
bool ReadString(const rapidjson::Value& object, const char* key, std::string& out);

// A vector object {"x", "y"[, "z"[, "w"]]} of numbers; empty when a member is
// missing or not a number. Other members are ignored.
std::optional<Vec2> ReadVec2(const rapidjson::Value& object);
std::optional<Vec3> ReadVec3(const rapidjson::Value& object);
std::optional<Vec4> ReadVec4(const rapidjson::Value& object);

// A JSON number as a 32-bit id, truncated toward zero; empty when it does not fit.
std::optional<int32_t> NumberToId(const rapidjson::Value& number);
