/*
 * Assembles the JSON text of a fragment from separate calls. Add opens an element and returns its
 * id; the setters then append finished JSON text to that element, either to its payload or to its
 * list of slots, and Text joins the elements in the order they were added. Nothing merges repeated
 * settings, so setting the same value or slot twice writes the member twice.
 */
#include "import/FragmentBuilder.h"

#include <string_view>
#include <utility>

#include "document/Base64Encode.h"
#include "document/JSONText.h"

namespace {

using JSONText::AppendFloat;
using JSONText::AppendString;

// Writes an object with one member per component, so a count of 2 gives "x" and "y". There are
// four axis names, so count may be at most 4, and the components must lie next to each other in
// memory.
void AppendVector(std::string& text, const float* components, int count) {
    static const char* const axes[] = {"\"x\": ", "\"y\": ", "\"z\": ", "\"w\": "};
    text += '{';
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += ", ";
        text += axes[i];
        AppendFloat(text, components[i]);
    }
    text += '}';
}

// One component becomes a bare number, more become an object of axes. Ids start at 1, which leaves
// 0 free to mean no source; the "id" member is then left out.
std::string ValueSetting(const float* components, int count, int32_t source) {
    std::string text = "{\"default\": ";
    if (count == 1) AppendFloat(text, components[0]);
    else AppendVector(text, components, count);
    if (source != 0) text += ", \"id\": " + std::to_string(source);
    return text + '}';
}

}  // namespace

int32_t FragmentBuilder::Add(const std::string& className, const std::string& name) {
    Element element;
    element.className = className;
    element.name = name;
    nodes.push_back(std::move(element));
    // The count after the push is the new node's id: the first node gets 1.
    return Count();
}

// Id 1 is element 0. The index is not checked, so id must come from Add, and the reference holds
// only until the next Add, which may move the elements.
FragmentBuilder::Element& FragmentBuilder::At(int32_t id) {
    return nodes[static_cast<size_t>(id - 1)];
}

void FragmentBuilder::SetPosition(int32_t id, float x, float y) {
    Element& element = At(id);
    element.x = x;
    element.y = y;
    // Lets Text tell a node placed at 0, 0 from one that was never placed.
    element.placed = true;
}

void FragmentBuilder::SetFloatValue(int32_t id, float value) {
    std::string& payload = At(id).payload;
    // The leading comma is needed because Text puts the payload straight after the members it
    // writes itself.
    payload += ", \"value\": ";
    AppendFloat(payload, value);
}

void FragmentBuilder::SetVec4Value(int32_t id, const Vec4& value) {
    std::string& payload = At(id).payload;
    payload += ", \"value\": ";
    AppendVector(payload, &value.x, 4);
}

void FragmentBuilder::SetMeshPayload(int32_t id, int32_t formatMask, int32_t vertexCount,
                                     const std::vector<float>& vertices,
                                     const std::vector<uint32_t>& indices) {
    std::string& payload = At(id).payload;
    // A rough guess at the text's length, to avoid repeated growth: 300 floats and 100 indices
    // reserve 3000 + 700 + 100 characters. A low guess costs only a reallocation.
    payload.reserve(payload.size() + vertices.size() * 10 + indices.size() * 7 + 100);
    payload += ", \"format\": " + std::to_string(formatMask);
    payload += ", \"vertexcount\": " + std::to_string(vertexCount);
    payload += ", \"vertices\": [";
    for (size_t i = 0; i < vertices.size(); ++i) {
        if (i > 0) payload += ',';
        AppendFloat(payload, vertices[i]);
    }
    payload += ']';
    // A mesh without indices gets neither "indices" nor "indexcount".
    if (indices.empty()) return;
    payload += ", \"indices\": [";
    for (size_t i = 0; i < indices.size(); ++i) {
        if (i > 0) payload += ',';
        payload += std::to_string(indices[i]);
    }
    payload += "], \"indexcount\": " + std::to_string(indices.size());
}

void FragmentBuilder::SetTexturePayload(int32_t id, int32_t width, int32_t height,
                                        const std::vector<uint8_t>& pixels) {
    std::string& payload = At(id).payload;
    payload += ", \"width\": " + std::to_string(width);
    payload += ", \"height\": " + std::to_string(height);
    payload += ", \"type\": \"RGBA8\", \"base64\": \"";
    // The view carries its length, so zero bytes among the pixels do not end the data.
    AppendBase64(payload,
                 std::string_view(reinterpret_cast<const char*>(pixels.data()), pixels.size()));
    payload += '"';
}

// Keys are written in the order given, without sorting.
void FragmentBuilder::SetSplineBase(int32_t id, const std::vector<std::pair<float, float>>& keys) {
    std::string& payload = At(id).payload;
    payload += ", \"base\": [";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i > 0) payload += ", ";
        payload += "{\"time\": ";
        AppendFloat(payload, keys[i].first);
        payload += ", \"value\": ";
        AppendFloat(payload, keys[i].second);
        payload += ", \"autotangent\": true, \"breakpoint\": false, \"linear\": false}";
    }
    payload += ']';
}

// The value is written as the slot's default even when a source is connected.
void FragmentBuilder::SetFloat(int32_t id, const std::string& slot, float value, int32_t source) {
    At(id).slots.emplace_back(slot, ValueSetting(&value, 1, source));
}

void FragmentBuilder::SetVec3(int32_t id, const std::string& slot, const Vec3& value,
                              int32_t source) {
    At(id).slots.emplace_back(slot, ValueSetting(&value.x, 3, source));
}

void FragmentBuilder::SetVec4(int32_t id, const std::string& slot, const Vec4& value,
                              int32_t source) {
    At(id).slots.emplace_back(slot, ValueSetting(&value.x, 4, source));
}

// A reference slot holds the bare id, not an object as value slots do. The target is not looked
// up, so it may be a node added later.
void FragmentBuilder::Connect(int32_t id, const std::string& slot, int32_t target) {
    At(id).slots.emplace_back(slot, std::to_string(target));
}

// An empty list of targets still writes the slot, as "[]".
void FragmentBuilder::ConnectAll(int32_t id, const std::string& slot,
                                 const std::vector<int32_t>& targets) {
    std::string list = "[";
    for (size_t i = 0; i < targets.size(); ++i) {
        if (i > 0) list += ", ";
        list += std::to_string(targets[i]);
    }
    At(id).slots.emplace_back(slot, list + ']');
}

std::string FragmentBuilder::Text() const {
    std::string text = "{\"nodes\": [";
    for (size_t i = 0; i < nodes.size(); ++i) {
        const Element& element = nodes[i];
        text += i > 0 ? ",\n" : "\n";
        text += "{\"node\": ";
        AppendString(text, element.className);
        // Must stay in step with Add, which gave out the same position plus one.
        text += ", \"id\": " + std::to_string(i + 1);
        if (!element.name.empty()) {
            text += ", \"name\": ";
            AppendString(text, element.name);
        }
        if (element.placed) {
            const float position[] = {element.x, element.y};
            text += ", \"position\": ";
            AppendVector(text, position, 2);
        }
        text += element.payload;
        if (!element.slots.empty()) {
            text += ", \"slots\": {";
            for (size_t s = 0; s < element.slots.size(); ++s) {
                if (s > 0) text += ", ";
                AppendString(text, element.slots[s].first);
                // The second string is already JSON and goes in as it is; only the name still
                // needs quoting.
                text += ": " + element.slots[s].second;
            }
            text += '}';
        }
        text += '}';
    }
    return text + "\n]}\n";
}
