#include "import/FragmentMerge.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    bool Double(double value) {
        number.clear();
        JSONText::AppendFloat(number, static_cast<float>(value));
        return RawValue(number.data(), number.size(), rapidjson::kNumberType);
    }

private:
    std::string number;
};

// Room between the document's nodes and the pasted ones in the editor.
constexpr double PasteGap = 400;

bool Parse(const std::string& text, rapidjson::Document& parsed) {
    parsed.Parse(text.c_str(), text.size());
    return !parsed.HasParseError() && parsed.IsObject() && parsed.HasMember("nodes") &&
           parsed["nodes"].IsArray();
}

void Shift(rapidjson::Value& id, int64_t offset) {
    if (id.IsInt64()) id.SetInt64(id.GetInt64() + offset);
}

// A slot description's ids: a plain id, an array of them, or a value slot's "id".
void ShiftConnections(rapidjson::Value& description, int64_t offset) {
    if (description.IsArray()) {
        for (rapidjson::Value& id : description.GetArray()) Shift(id, offset);
    } else if (description.IsObject()) {
        auto id = description.FindMember("id");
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
    double right = -PasteGap;
    rapidjson::Value* scene = nullptr;
    for (rapidjson::Value& element : nodes.GetArray()) {
        if (!element.IsObject()) continue;
        auto id = element.FindMember("id");
        if (id == element.MemberEnd() || !id->value.IsInt()) continue;
        largest = std::max<int64_t>(largest, id->value.GetInt());
        auto position = element.FindMember("position");
        if (position != element.MemberEnd() && position->value.IsObject() &&
            position->value.HasMember("x") && position->value["x"].IsNumber())
            right = std::max(right, position->value["x"].GetDouble());
        auto nodeClass = element.FindMember("node");
        if (sceneId != 0 && id->value.GetInt() == sceneId && nodeClass != element.MemberEnd() &&
            nodeClass->value.IsString() && std::string(nodeClass->value.GetString()) == "Scene")
            scene = &element;
    }
    if (sceneId != 0 && !scene) {
        result.problem = "the document has no \"Scene\" of id " + std::to_string(sceneId);
        return result;
    }
    const int64_t offset = largest;
    if (offset + int64_t(pasted["nodes"].Size()) > std::numeric_limits<int32_t>::max()) {
        result.problem = "the document's ids leave no room for new ones";
        return result;
    }

    rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
    for (rapidjson::Value& element : pasted["nodes"].GetArray()) {
        if (!element.IsObject() || !element.HasMember("id") || !element["id"].IsInt()) {
            result.problem = "a fragment element has no integer \"id\"";
            return result;
        }
        Shift(element["id"], offset);
        result.ids.push_back(element["id"].GetInt());
        auto slots = element.FindMember("slots");
        if (slots != element.MemberEnd() && slots->value.IsObject())
            for (auto& member : slots->value.GetObject()) ShiftConnections(member.value, offset);
        auto position = element.FindMember("position");
        if (position != element.MemberEnd() && position->value.IsObject() &&
            position->value.HasMember("x") && position->value["x"].IsNumber())
            position->value["x"].SetDouble(position->value["x"].GetDouble() + right + PasteGap);
        nodes.PushBack(rapidjson::Value(element, allocator), allocator);
    }
    if (group != 0) result.group = static_cast<int32_t>(group + offset);

    if (scene && result.group != 0) {
        if (!scene->HasMember("slots"))
            scene->AddMember("slots", rapidjson::kObjectType, allocator);
        rapidjson::Value& slots = (*scene)["slots"];
        auto drawables = slots.FindMember("Drawables");
        if (drawables == slots.MemberEnd()) {
            slots.AddMember("Drawables", rapidjson::kArrayType, allocator);
            drawables = slots.FindMember("Drawables");
        } else if (!drawables->value.IsArray()) {
            rapidjson::Value single(drawables->value, allocator);
            drawables->value.SetArray();
            drawables->value.PushBack(single, allocator);
        }
        drawables->value.PushBack(result.group, allocator);
    }

    rapidjson::StringBuffer buffer;
    FloatWriter writer(buffer);
    document.Accept(writer);
    result.text.assign(buffer.GetString(), buffer.GetSize());
    result.merged = true;
    return result;
}
