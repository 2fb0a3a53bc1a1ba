/*
 * Reads a request's members with type checks and builds the reply's fields. The typed readers go
 * through Find, which reports a missing member, and add their own sentence for a wrong type; since
 * Fail answers false, a handler can chain reads with || and stop at the first failure. What is
 * added to the reply must live in the reply's allocator, because the reply is written after the
 * handler has returned.
 */
#include "edit/ControlExchange.h"

#include <cmath>

#include "edit/DocumentModel.h"
#include "graph/NodeType.h"

namespace {

// A number that fits a float, a string, an array of 2 to 4 such numbers, or
// an object of numbers x, y (and z, w): any form the codec reads a value in.
bool IsValueForm(const rapidjson::Value& json) {
    // Tells a member that is no value at all from one that is merely of the wrong type for its
    // target, so that Value can give a different sentence for each.
    for (int type : {FloatType, StringType, Vec2Type, Vec3Type, Vec4Type})
        if (ValueCodec::Read(json, type, ValueForms::Request)) return true;
    return false;
}

}  // namespace

const rapidjson::Value* ControlExchange::Find(const char* name) {
    auto member = request.FindMember(name);
    if (member != request.MemberEnd()) return &member->value;
    Fail("The request has no " + Quoted(name) + ".");
    return nullptr;
}

bool ControlExchange::Number(const char* name, float& out) {
    const rapidjson::Value* member = Find(name);
    if (!member) return false;
    if (!member->IsNumber()) return Fail(Quoted(name) + " must be a number.");
    // The check follows the narrowing on purpose: 1e39 is a finite double but becomes infinity as
    // a float, and is refused. By then out has been overwritten, so a caller must not use it after
    // false.
    out = static_cast<float>(member->GetDouble());
    if (!std::isfinite(out))
        return Fail(Quoted(name) + " must be a finite number that fits a 32-bit float.");
    return true;
}

bool ControlExchange::String(const char* name, std::string& out) {
    const rapidjson::Value* member = Find(name);
    if (!member) return false;
    if (!member->IsString()) return Fail(Quoted(name) + " must be a string.");
    // Assigned with its length, since a JSON string may contain a null character that would
    // otherwise cut it short.
    out.assign(member->GetString(), member->GetStringLength());
    return true;
}

bool ControlExchange::Id(const char* name, int32_t& out) {
    const rapidjson::Value* member = Find(name);
    if (!member) return false;
    // IsInt looks at how the number was parsed: 3.0 is held as a double and refused although it is
    // whole, and 3000000000 is refused as out of range.
    if (!member->IsInt())
        return Fail(Quoted(name) + " must be a whole number that fits a 32-bit integer.");
    out = member->GetInt();
    return true;
}

bool ControlExchange::OptionalFlag(const char* name, bool& out) {
    auto member = request.FindMember(name);
    // Absence is success and leaves out alone, so the caller's initial value is the default. A
    // member that is present but null is refused.
    if (member == request.MemberEnd()) return true;
    if (!member->value.IsBool()) return Fail(Quoted(name) + " must be true or false.");
    out = member->value.GetBool();
    return true;
}

Node* ControlExchange::NodeById(const DocumentModel& model, int32_t& id, const char* name) {
    // On a null result id may still have been set: it holds the requested number when that was a
    // valid integer but no node has it.
    if (!Id(name, id)) return nullptr;
    Node* node = model.Find(id);
    if (!node) Fail("No node has the id " + std::to_string(id) + ".");
    return node;
}

std::optional<EditValue> ControlExchange::Value(const char* name, int type,
                                                const std::string& what) {
    const rapidjson::Value* member = Find(name);
    if (!member) return std::nullopt;
    // A slot as a reply shows it: {"default": value, "id": source}.
    if (member->IsObject() && member->HasMember("default")) member = &(*member)["default"];
    if (!IsValueForm(*member)) {
        Fail(Quoted(name) +
             " must be a number, an array of 2, 3 or 4 finite numbers, an object of numbers "
             "x, y (z, w), or a string.");
        return std::nullopt;
    }
    // A string meant for a vec3 target passes the check of the form above and fails here, where
    // the sentence can name the target and the type it needs.
    std::optional<EditValue> value = ValueCodec::Read(*member, type, ValueForms::Request);
    if (!value)
        Fail("The value of " + what + " must be " +
             ValueCodec::Expected(type, ValueForms::Request) + ".");
    return value;
}

bool ControlExchange::Fail(std::string sentence) {
    // Keeping the first sentence lets a caller add a general one after a failed read without
    // hiding the precise cause.
    if (error.empty()) error = std::move(sentence);
    return false;
}

void ControlExchange::Add(const char* name, rapidjson::Value value) {
    // The name is copied, so it need not outlive the call. The value is moved in without a copy
    // and must have been built with this allocator if it holds memory. Names are not checked for
    // duplicates: adding one twice puts it in the reply twice.
    reply.AddMember(rapidjson::Value(name, allocator), value, allocator);
}

void ControlExchange::Add(const char* name, const std::string& value) {
    Add(name,
        rapidjson::Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator));
}

bool ControlExchange::AddJSON(const char* name, const std::string& text) {
    rapidjson::Document parsed(&allocator);
    parsed.Parse(text.c_str(), text.size());
    // Nothing is added and error stays as it was, so the caller has to supply the sentence.
    if (parsed.HasParseError()) return false;
    Add(name, rapidjson::Value(parsed, allocator));
    return true;
}
