#include "document/SaveDocument.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <typeinfo>
#include <unordered_map>

#include "animation/FloatSplineNode.h"
#include "document/Base64Encode.h"
#include "document/BytesPerTexel.h"
#include "document/ClassPrototypes.h"
#include "document/DocumentEnums.h"
#include "document/JSONText.h"
#include "graph/NodeClass.h"
#include "graph/ValueSlot.h"
#include "render/GpuMesh.h"
#include "render/GpuTexture.h"
#include "render/TextureFormat.h"
#include "render/VertexFormat.h"
#include "scene/StaticMeshNode.h"
#include "shaders/StubNode.h"
#include "system/Logger.h"
#include "system/OutputFile.h"

namespace {

using JSONText::AppendFloat;
using JSONText::AppendInt;
using JSONText::AppendString;

// Indentation of the layout, by depth.
constexpr const char* ElementIndent = "    ";
constexpr const char* MemberIndent = "\n      ";
constexpr const char* InnerIndent = "\n        ";

// Bit for bit, so that a -0 default is kept as it was written.
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
bool SameBits(const std::string& a, const std::string& b) { return a == b; }

void AppendVector(std::string& out, const float* components, int count) {
    static const char* const Names[] = {"{\"x\": ", ", \"y\": ", ", \"z\": ", ", \"w\": "};
    for (int i = 0; i < count; ++i) {
        out += Names[i];
        AppendFloat(out, components[i]);
    }
    out += '}';
}

void AppendValue(std::string& out, float value) { AppendFloat(out, value); }
void AppendValue(std::string& out, const Vec2& value) { AppendVector(out, &value.x, 2); }
void AppendValue(std::string& out, const Vec3& value) { AppendVector(out, &value.x, 3); }
void AppendValue(std::string& out, const Vec4& value) { AppendVector(out, &value.x, 4); }
void AppendValue(std::string& out, const std::string& value) { AppendString(out, value); }

// Opens member key on a line of its own.
void AppendKey(std::string& out, const char* indent, std::string_view key) {
    out += ',';
    out += indent;
    AppendString(out, key);
    out += ": ";
}

class DocumentWriter {
public:
    explicit DocumentWriter(const std::vector<DocumentNode>& nodes) : nodes(nodes) {
        ids.reserve(nodes.size());
        for (const DocumentNode& entry : nodes) ids[entry.node] = entry.id;
    }

    std::string Text() {
        out.reserve(nodes.size() * 160);
        out += "{\n  \"nodes\": [";
        bool first = true;
        for (const DocumentNode& entry : nodes) {
            const ClassPrototypes::Entry& nodeClass = prototypes.Of(*entry.node);
            if (!nodeClass.nodeClass) {
                LOG_ERROR("Node %d is of a class without a name (%s); not written", entry.id,
                          nodeClass.type->name());
                continue;
            }
            out += first ? "\n" : ",\n";
            first = false;
            WriteNode(entry, nodeClass);
        }
        out += first ? "]\n}\n" : "\n  ]\n}\n";
        return std::move(out);
    }

private:
    void WriteNode(const DocumentNode& entry, const ClassPrototypes::Entry& nodeClass) {
        Node& node = *entry.node;
        out += ElementIndent;
        out += "{\n      \"node\": ";
        AppendString(out, nodeClass.nodeClass->DisplayName());
        AppendKey(out, MemberIndent, "id");
        AppendInt(out, entry.id);
        if (!node.GetName().empty()) {
            AppendKey(out, MemberIndent, "name");
            AppendString(out, node.GetName());
        }
        const Vec2 position = node.GetPosition();
        if (position.x != 0.0f || position.y != 0.0f) {
            AppendKey(out, MemberIndent, "position");
            AppendValue(out, position);
        }
        WritePayload(node);
        WriteSlots(entry, *nodeClass.prototype);
        out += "\n    }";
    }

    // The members the loader's node pass reads, chosen by the exact class as it does.
    void WritePayload(Node& node) {
        const std::type_info& type = typeid(node);
        if (type == typeid(StaticValueNode<FloatType>)) {
            AppendKey(out, MemberIndent, "value");
            AppendValue(out, static_cast<StaticValueNode<FloatType>&>(node).value);
        } else if (type == typeid(StaticValueNode<Vec3Type>)) {
            AppendKey(out, MemberIndent, "value");
            AppendValue(out, static_cast<StaticValueNode<Vec3Type>&>(node).value);
        } else if (type == typeid(StaticValueNode<Vec4Type>)) {
            AppendKey(out, MemberIndent, "value");
            AppendValue(out, static_cast<StaticValueNode<Vec4Type>&>(node).value);
        } else if (type == typeid(FloatSplineNode)) {
            WriteSpline(static_cast<FloatSplineNode&>(node));
        } else if (type == typeid(StaticValueNode<TextureType>)) {
            WriteTexture(static_cast<StaticValueNode<TextureType>&>(node).value);
        } else if (type == typeid(StaticMeshNode)) {
            WriteMesh(static_cast<StaticMeshNode&>(node).GetMesh());
        } else if (type == typeid(StubNode)) {
            AppendKey(out, MemberIndent, "source");
            AppendString(out, static_cast<StubNode&>(node).source.Value());
        }
    }

    void WriteSpline(FloatSplineNode& spline) {
        for (int32_t type = 0; type < SplineComponentCount; ++type) {
            const std::vector<SplineKey>& keys = spline.components[type].keys;
            if (keys.empty()) continue;
            // In the order they were added: a key with fixed tangents took its
            // neighbours' slope at that moment, and reloading must meet the same ones.
            order.resize(keys.size());
            for (size_t i = 0; i < keys.size(); ++i) order[i] = static_cast<uint32_t>(i);
            std::sort(order.begin(), order.end(), [&keys](uint32_t a, uint32_t b) {
                return keys[a].insertion < keys[b].insertion;
            });
            AppendKey(out, MemberIndent, SplineComponentNames.GetStringFromEnum(type));
            out += '[';
            for (size_t i = 0; i < order.size(); ++i) {
                const SplineKey& key = keys[order[i]];
                out += i ? "," : "";
                out += InnerIndent;
                out += "{\"time\": ";
                AppendFloat(out, key.time);
                out += ", \"value\": ";
                AppendFloat(out, key.value);
                out += key.autotangent ? ", \"autotangent\": true" : ", \"autotangent\": false";
                out += key.breakpoint ? ", \"breakpoint\": true" : ", \"breakpoint\": false";
                out += key.linear ? ", \"linear\": true}" : ", \"linear\": false}";
            }
            out += MemberIndent;
            out += ']';
        }
    }

    // A node without a texture (its payload was refused) is written with a size
    // the loader refuses again.
    void WriteTexture(const GpuTexture* texture) {
        const int format = texture ? texture->format : 0;
        AppendKey(out, MemberIndent, "width");
        AppendInt(out, texture ? texture->width : 0);
        AppendKey(out, MemberIndent, "height");
        AppendInt(out, texture ? texture->height : 0);
        AppendKey(out, MemberIndent, "type");
        // An unknown type was loaded as format -1, which no name gives back.
        const bool named = format >= RGBA8 && format <= RGBA32F;
        AppendString(out, named ? TextureFormatNames.GetStringFromEnum(format) : "");
        AppendKey(out, MemberIndent, "base64");
        out += '"';
        if (texture) {
            size_t bytes = std::min(texture->data.size(),
                                    size_t(texture->width) * size_t(texture->height) *
                                        size_t(BytesPerTexel(format)));
            AppendBase64(out, std::string_view(
                                  reinterpret_cast<const char*>(texture->data.data()), bytes));
        }
        out += '"';
    }

    // A node without a mesh (its payload was refused) is written with an index
    // past its no vertices, which the loader refuses again.
    void WriteMesh(const GpuMesh* mesh) {
        AppendKey(out, MemberIndent, "format");
        AppendInt(out, mesh && mesh->format ? mesh->format->mask : 0);
        AppendKey(out, MemberIndent, "vertexcount");
        AppendInt(out, mesh ? mesh->vertexCount : 0);
        AppendKey(out, MemberIndent, "vertices");
        out += '[';
        if (mesh) {
            const size_t count = mesh->vertexData.size() / sizeof(float);
            for (size_t i = 0; i < count; ++i) {
                float value;
                std::memcpy(&value, mesh->vertexData.data() + i * sizeof(float), sizeof value);
                if (i) out += ", ";
                AppendFloat(out, value);
            }
        }
        out += ']';
        if (!mesh) {
            out += ",\n      \"indices\": [0],\n      \"indexcount\": 1";
            return;
        }
        if (mesh->indexCount <= 0) return;
        AppendKey(out, MemberIndent, "indices");
        out += '[';
        for (size_t i = 0; i < mesh->indexData.size(); ++i) {
            if (i) out += ", ";
            AppendInt(out, mesh->indexData[i]);
        }
        out += ']';
        AppendKey(out, MemberIndent, "indexcount");
        AppendInt(out, mesh->indexCount);
    }

    void WriteSlots(const DocumentNode& entry, Node& prototype) {
        const std::vector<Slot*>& inputs = entry.node->inputs;
        bool opened = false;
        for (size_t index = 0; index < inputs.size(); ++index) {
            Slot& slot = *inputs[index];
            // The loader finds the first input of a name; a later one is out of reach.
            bool hidden = false;
            for (size_t before = 0; before < index && !hidden; ++before)
                hidden = inputs[before]->Name() == slot.Name();
            if (hidden) continue;
            const size_t mark = out.size();
            out += opened ? "," : ",\n      \"slots\": {";
            out += InnerIndent;
            AppendString(out, slot.Name());
            out += ": ";
            if (WriteSlot(entry, slot, PrototypeSlot(prototype, index, slot))) opened = true;
            else out.resize(mark);
        }
        if (opened) out += "\n      }";
    }

    // The prototype's input of the same name (by place first: usually the same).
    static const Slot* PrototypeSlot(const Node& prototype, size_t index, const Slot& slot) {
        const std::vector<Slot*>& inputs = prototype.inputs;
        if (index < inputs.size() && inputs[index]->Name() == slot.Name()) return inputs[index];
        for (const Slot* candidate : inputs)
            if (candidate->Name() == slot.Name()) return candidate;
        return nullptr;
    }

    // Writes the value of one slot member; false when the slot needs none.
    bool WriteSlot(const DocumentNode& entry, Slot& slot, const Slot* prototypeSlot) {
        switch (slot.GetType()) {
            case StringType:
                if (typeid(slot) == typeid(ValueSlot<StringType>))
                    return WriteValueSlot<StringType>(entry, slot, prototypeSlot);
                break;
            case FloatType:
                if (dynamic_cast<ValueSlot<FloatType>*>(&slot))
                    return WriteValueSlot<FloatType>(entry, slot, prototypeSlot);
                break;
            case Vec2Type:
                if (dynamic_cast<ValueSlot<Vec2Type>*>(&slot))
                    return WriteValueSlot<Vec2Type>(entry, slot, prototypeSlot);
                break;
            case Vec3Type:
                if (dynamic_cast<ValueSlot<Vec3Type>*>(&slot))
                    return WriteValueSlot<Vec3Type>(entry, slot, prototypeSlot);
                break;
            case Vec4Type:
                if (dynamic_cast<ValueSlot<Vec4Type>*>(&slot))
                    return WriteValueSlot<Vec4Type>(entry, slot, prototypeSlot);
                break;
            default: break;
        }
        return WriteReferenceSlot(entry, slot);
    }

    // {"default": ..., "id": ...} when connected or off the class's default. A
    // slot the class does not build (a stub's parameter) starts at the type's zero.
    template <int N>
    bool WriteValueSlot(const DocumentNode& entry, Slot& slot, const Slot* prototypeSlot) {
        auto& valueSlot = static_cast<ValueSlot<N>&>(slot);
        auto* prototypeValueSlot = dynamic_cast<const ValueSlot<N>*>(prototypeSlot);
        const ValueOf<N> classDefault =
            prototypeValueSlot ? prototypeValueSlot->Default() : ValueOf<N>();
        Node* source = slot.RawSource();
        const bool connected = source && source != &valueSlot.DefaultNode();
        const int32_t* id = connected ? IdOf(entry, slot, source) : nullptr;
        // A string slot takes no connection.
        if (N == StringType) id = nullptr;
        if (!id && SameBits(valueSlot.Default(), classDefault)) return false;
        out += "{\"default\": ";
        AppendValue(out, valueSlot.Default());
        if (id) {
            out += ", \"id\": ";
            AppendInt(out, *id);
        }
        out += '}';
        return true;
    }

    // An id for a single slot, an array of ids in connection order for a list.
    bool WriteReferenceSlot(const DocumentNode& entry, Slot& slot) {
        if (!slot.IsMulti()) {
            Node* source = slot.RawSource();
            // A texture slot on its own default node is not connected.
            if (!source || slot.UsesDefault()) return false;
            const int32_t* id = IdOf(entry, slot, source);
            if (!id) return false;
            AppendInt(out, *id);
            return true;
        }
        bool any = false;
        for (Node* source : slot.RawSources()) {
            const int32_t* id = IdOf(entry, slot, source);
            if (!id) continue;
            out += any ? ", " : "[";
            any = true;
            AppendInt(out, *id);
        }
        if (any) out += ']';
        return any;
    }

    const int32_t* IdOf(const DocumentNode& entry, const Slot& slot, Node* source) {
        auto found = ids.find(source);
        if (found != ids.end()) return &found->second;
        LOG_ERROR("Node %d, slot \"%s\": connected to a node outside the document; not written",
                  entry.id, slot.Name().c_str());
        return nullptr;
    }

    const std::vector<DocumentNode>& nodes;
    std::unordered_map<const Node*, int32_t> ids;
    ClassPrototypes prototypes;
    std::vector<uint32_t> order;  // spline keys in insertion order
    std::string out;
};

// The file a chain of symbolic links ends at (path itself when it is no link),
// so a save replaces the file the link points at and the link stays.
std::string FollowLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target = path;
    std::error_code error;
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hop) {
        fs::path link = fs::read_symlink(target, error);
        if (error) break;
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target.string();
}

}  // namespace

std::string SaveDocument(const std::vector<DocumentNode>& nodes) {
    return DocumentWriter(nodes).Text();
}

bool SaveDocumentFile(const std::string& path, const std::vector<DocumentNode>& nodes,
                      std::string& error) {
    return WriteOutputFile(FollowLinks(path), SaveDocument(nodes), &error);
}
