#pragma once
// One control-port request being answered: typed reads of the request's
// members, each leaving a sentence in error when a member is missing or is
// not what it must be, and the reply's fields as they are added. The request
// handlers share it; it knows nothing of what the requests do.
#include <rapidjson/document.h>

#include <cstdint>
#include <optional>
#include <string>

#include "edit/EditValue.h"

class DocumentModel;
class Node;

class ControlExchange {
public:
    using Allocator = rapidjson::Document::AllocatorType;

    ControlExchange(const rapidjson::Value& request, rapidjson::Document& reply)
        : request(request), reply(reply), allocator(reply.GetAllocator()) {}

    // The member name, or null with "The request has no "name"." in error.
    const rapidjson::Value* Find(const char* name);
    bool Has(const char* name) const { return request.HasMember(name); }

    bool Number(const char* name, float& out);
    bool String(const char* name, std::string& out);
    bool Id(const char* name, int32_t& out);
    // An optional flag keeps its value when the member is absent.
    bool OptionalFlag(const char* name, bool& out);
    // The node named by the member name ("id"), with its id; null with a sentence.
    Node* NodeById(const DocumentModel& model, int32_t& id, const char* name = "id");
    // Member name as a value of the value type code type, in every form a
    // document or a reply holds it; what names the target in the sentence.
    std::optional<EditValue> Value(const char* name, int type, const std::string& what);

    // Leaves sentence in error (the first one stays) and answers false.
    bool Fail(std::string sentence);

    void Add(const char* name, rapidjson::Value value);
    void Add(const char* name, bool value) { Add(name, rapidjson::Value(value)); }
    void Add(const char* name, double value) { Add(name, rapidjson::Value(value)); }
    void Add(const char* name, size_t value) {
        Add(name, rapidjson::Value(static_cast<uint64_t>(value)));
    }
    void Add(const char* name, int value) { Add(name, rapidjson::Value(value)); }
    void Add(const char* name, const std::string& value);
    // A JSON text (an element as the writer writes it) as the member name.
    bool AddJSON(const char* name, const std::string& text);

    static std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }

    const rapidjson::Value& request;
    rapidjson::Document& reply;
    Allocator& allocator;
    std::string error;
};
