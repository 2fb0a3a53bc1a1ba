/*
 * Pastes a fragment into a document by working on the parsed JSON of both. A first pass over the
 * document finds its largest id, its rightmost x and the wanted scene; the fragment's elements are
 * then renumbered, moved to the right and copied in. A last pass links the pasted graphs to the
 * document element and the group to the scene, and the result is written out as text. Each failure
 * returns early with a problem set, before merged becomes true.
 */
#include "import/FragmentMerge.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "document/JSONText.h"

namespace {

// Numbers in documents are 32-bit floats: written in their shortest form, a
// mesh's vertices take half the text and the time the double's form does.
class FloatWriter : public rapidjson::Writer<rapidjson::StringBuffer> {
public:
    using Writer::Writer;
    // Accept is a template that calls the handler by its static type, so this replaces the base's
    // Double only when the writer is passed as a FloatWriter.
    bool Double(double value) {
        number.clear();
        JSONText::AppendFloat(number, static_cast<float>(value));
        return RawValue(number.data(), number.size(), rapidjson::kNumberType);
    }

private:
    // Kept between calls so that its storage is reused for each number.
    std::string number;
};

// Room between the document's nodes and the pasted ones in the editor.
constexpr double PasteGap = 400;

// Callers index "nodes" and iterate it as an array without further tests, which relies on the
// checks made here.
bool Parse(const std::string& text, rapidjson::Document& parsed) {
    parsed.Parse(text.c_str(), text.size());
    return !parsed.HasParseError() && parsed.IsObject() && parsed.HasMember("nodes") &&
           parsed["nodes"].IsArray();
}

// The element must be a JSON object, which callers test first, as FindMember requires it.
bool IsClass(const rapidjson::Value& element, const char* nodeClass) {
    auto member = element.FindMember("node");
    return member != element.MemberEnd() && member->value.IsString() &&
           std::string(member->value.GetString()) == nodeClass;
}

// Appends id to the reference slot named slot of element, which may hold one id or a list.
void AppendConnection(rapidjson::Value& element, const char* slot, int32_t id,
                      rapidjson::Document::AllocatorType& allocator) {
    if (!element.HasMember("slots")) element.AddMember("slots", rapidjson::kObjectType, allocator);
    rapidjson::Value& slots = element["slots"];
    auto member = slots.FindMember(slot);
    if (member == slots.MemberEnd()) {
        rapidjson::Value name(slot, allocator);
        rapidjson::Value list(rapidjson::kArrayType);
        slots.AddMember(name, list, allocator);
        // Looked up again because adding a member may move the storage the old iterator pointed
        // into.
        member = slots.FindMember(slot);
    } else if (!member->value.IsArray()) {
        // The lone value is copied out before SetArray wipes it: 7 with a new id 12 becomes [7,
        // 12].
        rapidjson::Value single(member->value, allocator);
        member->value.SetArray();
        member->value.PushBack(single, allocator);
    }
    member->value.PushBack(id, allocator);
}

// Values that are not integers stay as they are.
void Shift(rapidjson::Value& id, int64_t offset) {
    if (id.IsInt64()) id.SetInt64(id.GetInt64() + offset);
}

// A slot description's ids: a plain id, an array of them, or a value slot's "id".
void ShiftConnections(rapidjson::Value& description, int64_t offset) {
    if (description.IsArray()) {
        for (rapidjson::Value& id : description.GetArray()) Shift(id, offset);
    } else if (description.IsObject()) {
        auto id = description.FindMember("id");
        // A value slot's id may be any number and is cut to a whole one first: with an offset of
        // 40, 3.7 becomes 43.
        if (id != description.MemberEnd() && id->value.IsNumber())
            id->value.SetInt64(static_cast<int64_t>(std::trunc(id->value.GetDouble())) + offset);
    } else {
        Shift(description, offset);
    }
}

}  // namespace

FragmentMergeResult MergeFragment(const std::string& documentText, const std::string& fragment,
                                  int32_t group, int32_t sceneId) {
    FragmentMergeResult result;
    rapidjson::Document document;
    rapidjson::Document pasted;
    if (!Parse(documentText, document)) {
        result.problem = "the document is not a JSON object with a \"nodes\" array";
        return result;
    }
    if (!Parse(fragment, pasted)) {
        result.problem = "the fragment is not a JSON object with a \"nodes\" array";
        return result;
    }
    rapidjson::Value& nodes = document["nodes"];
    int64_t largest = 0;
    // Cancels the gap when no element lies further right: the shift is then -400 + 400 = 0. With
    // the rightmost element at 1000, a pasted x of 50 becomes 1450.
    double right = -PasteGap;
    bool sceneFound = false;
    for (const rapidjson::Value& element : nodes.GetArray()) {
        if (!element.IsObject()) continue;
        auto id = element.FindMember("id");
        // Elements without a 32-bit integer id count neither for the largest id nor for the
        // position.
        if (id == element.MemberEnd() || !id->value.IsInt()) continue;
        largest = std::max<int64_t>(largest, id->value.GetInt());
        auto position = element.FindMember("position");
        if (position != element.MemberEnd() && position->value.IsObject() &&
            position->value.HasMember("x") && position->value["x"].IsNumber())
            right = std::max(right, position->value["x"].GetDouble());
        if (sceneId != 0 && id->value.GetInt() == sceneId && IsClass(element, "Scene"))
            sceneFound = true;
    }
    if (sceneId != 0 && !sceneFound) {
        result.problem = "the document has no \"Scene\" of id " + std::to_string(sceneId);
        return result;
    }
    const int64_t offset = largest;
    // Summed in 64 bits so the test itself cannot overflow. It counts on fragment ids running from
    // 1 to the number of elements: after a largest id of 40, three nodes become 41 to 43.
    if (offset + int64_t(pasted["nodes"].Size()) > std::numeric_limits<int32_t>::max()) {
        result.problem = "the document's ids leave no room for new ones";
        return result;
    }

    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    std::vector<int32_t> graphs;  // the fragment's, with their new ids
    for (rapidjson::Value& element : pasted["nodes"].GetArray()) {
        if (!element.IsObject() || !element.HasMember("id") || !element["id"].IsInt()) {
            // Elements before this one may already have put their ids in the result, so ids mean
            // nothing unless merged is true.
            result.problem = "a fragment element has no integer \"id\"";
            return result;
        }
        Shift(element["id"], offset);
        // Read after the shift, so the caller gets ids as they stand in the merged document.
        result.ids.push_back(element["id"].GetInt());
        auto slots = element.FindMember("slots");
        if (slots != element.MemberEnd() && slots->value.IsObject())
            for (auto& member : slots->value.GetObject()) ShiftConnections(member.value, offset);
        auto position = element.FindMember("position");
        if (position != element.MemberEnd() && position->value.IsObject() &&
            position->value.HasMember("x") && position->value["x"].IsNumber())
            position->value["x"].SetDouble(position->value["x"].GetDouble() + right + PasteGap);
        if (IsClass(element, "Graph")) graphs.push_back(element["id"].GetInt());
        // A deep copy into the document's allocator, because the fragment's own memory goes away
        // with its parsed form.
        nodes.PushBack(rapidjson::Value(element, allocator), allocator);
    }
    // Found after the pushes, which may have moved the document's elements.
    rapidjson::Value* scene = nullptr;
    rapidjson::Value* documentElement = nullptr;  // the last, as the loader takes it
    for (rapidjson::Value& element : nodes.GetArray()) {
        // Ids above the old largest belong to pasted elements; skipping them keeps a "Document"
        // inside the fragment from being taken for the document's own.
        if (!element.IsObject() || !element.HasMember("id") || !element["id"].IsInt() ||
            element["id"].GetInt() > largest)
            continue;
        if (IsClass(element, "Document")) documentElement = &element;
        if (sceneId != 0 && element["id"].GetInt() == sceneId && IsClass(element, "Scene"))
            scene = &element;
    }
    // Without a "Document" element the graphs are still pasted, only not linked.
    if (documentElement)
        for (int32_t graph : graphs) AppendConnection(*documentElement, "graphs", graph, allocator);
    // The group arrives as a fragment id and is shifted like the others: 2 with an offset of 40
    // gives 42. Zero means no group.
    if (group != 0) result.group = static_cast<int32_t>(group + offset);

    // The scene pointer still holds, since linking the graphs changed the inside of an element and
    // not the array of elements.
    if (scene && result.group != 0) AppendConnection(*scene, "Drawables", result.group, allocator);

    rapidjson::StringBuffer buffer;
    FloatWriter writer(buffer);
    document.Accept(writer);
    result.text.assign(buffer.GetString(), buffer.GetSize());
    result.merged = true;
    return result;
}
