#include "document/SaveDocument.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <typeinfo>

#include "animation/FloatSplineNode.h"
#include "document/Base64Encode.h"
#include "document/BytesPerTexel.h"
#include "document/ClassPrototypes.h"
#include "document/DocumentEnums.h"
#include "document/JSONText.h"
#include "document/ValueCodec.h"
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

// Bit for bit, so that a -0 default is kept as it was written.
template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
bool SameBits(const std::string& a, const std::string& b) { return a == b; }

template <typename T>
void PutValue(JSONTextOut& out, const T& value) {
    ValueCodec::Write(out, DocumentValue(value));
}

// Opens a member of a node on a line of its own; key needs no escaping.
template <size_t N>
void PutMember(JSONTextOut& out, const char (&key)[N]) {
    out.Put(",\n      \"");
    out.Put(key);
    out.Put("\": ");
}

// Node to id, for the connections: open addressing over a power-of-two table,
// as a document has many nodes and each connection asks once.
class IdsByNode : public NodeIds {
public:
    explicit IdsByNode(const std::vector<DocumentNode>& nodes) {
        size_t size = 16;
        while (size < nodes.size() * 2) size *= 2;
        places.assign(size, Place{nullptr, 0});
        mask = size - 1;
        for (const DocumentNode& entry : nodes) {
            Place& place = PlaceOf(entry.node);
            place = Place{entry.node, entry.id};
        }
    }

    const int32_t* IdOf(const Node* node) const override {
        const Place& place = const_cast<IdsByNode*>(this)->PlaceOf(node);
        return place.node ? &place.id : nullptr;
    }

private:
    struct Place {
        const Node* node;
        int32_t id;
    };

    Place& PlaceOf(const Node* node) {
        size_t at = static_cast<size_t>(
                        (reinterpret_cast<uintptr_t>(node) >> 4) * 0x9e3779b97f4a7c15ull >> 20) &
                    mask;
        while (places[at].node && places[at].node != node) at = (at + 1) & mask;
        return places[at];
    }

    std::vector<Place> places;
    size_t mask = 0;
};

class DocumentWriter {
public:
    DocumentWriter(const std::vector<DocumentNode>& nodes, std::string storage,
                   const NodeIds* knownIds = nullptr)
        : nodes(nodes), knownIds(knownIds), out(std::move(storage)) {}

    // One element alone, as it stands in the nodes array.
    std::string Element() {
        if (nodes.empty()) return {};
        const ClassPrototypes::Entry& nodeClass = prototypes.Of(*nodes.front().node);
        if (!nodeClass.nodeClass) return {};
        WriteNode(nodes.front(), nodeClass);
        return out.Take();
    }

    std::string Text() {
        out.Reserve(nodes.size() * 128 + 64);
        out.Put("{\n  \"nodes\": [");
        bool first = true;
        for (const DocumentNode& entry : nodes) {
            current = static_cast<size_t>(&entry - nodes.data());
            const ClassPrototypes::Entry& nodeClass = prototypes.Of(*entry.node);
            if (!nodeClass.nodeClass) {
                LOG_ERROR("Node %d is of a class without a name (%s); not written", entry.id,
                          nodeClass.type->name());
                continue;
            }
            if (first) out.Put('\n');
            else out.Put(",\n");
            first = false;
            WriteNode(entry, nodeClass);
        }
        if (first) out.Put("]\n}\n");
        else out.Put("\n  ]\n}\n");
        return out.Take();
    }

private:
    void WriteNode(const DocumentNode& entry, const ClassPrototypes::Entry& nodeClass) {
        Node& node = *entry.node;
        out.Put("    {\n      \"node\": ");
        out.String(nodeClass.nodeClass->DisplayName());
        PutMember(out, "id");
        out.Int(entry.id);
        if (!node.GetName().empty()) {
            PutMember(out, "name");
            out.String(node.GetName());
        }
        const Vec2 position = node.GetPosition();
        if (position.x != 0.0f || position.y != 0.0f) {
            PutMember(out, "position");
            PutValue(out, position);
        }
        WritePayload(node);
        WriteSlots(entry, *nodeClass.prototype);
        out.Put("\n    }");
    }

    // The members the loader's node pass reads, chosen by the exact class as it does.
    // Each class with a payload has one type code: only that code's classes are compared.
    void WritePayload(Node& node) {
        const std::type_info& type = typeid(node);
        switch (node.type) {
            case FloatType:
                if (type == typeid(StaticValueNode<FloatType>)) {
                    PutMember(out, "value");
                    PutValue(out, static_cast<StaticValueNode<FloatType>&>(node).value);
                } else if (type == typeid(FloatSplineNode)) {
                    WriteSpline(static_cast<FloatSplineNode&>(node));
                }
                break;
            case Vec3Type:
                if (type == typeid(StaticValueNode<Vec3Type>)) {
                    PutMember(out, "value");
                    PutValue(out, static_cast<StaticValueNode<Vec3Type>&>(node).value);
                }
                break;
            case Vec4Type:
                if (type == typeid(StaticValueNode<Vec4Type>)) {
                    PutMember(out, "value");
                    PutValue(out, static_cast<StaticValueNode<Vec4Type>&>(node).value);
                }
                break;
            case TextureType:
                if (type == typeid(StaticValueNode<TextureType>))
                    WriteTexture(static_cast<StaticValueNode<TextureType>&>(node).value);
                break;
            case MeshType:
                if (type == typeid(StaticMeshNode))
                    WriteMesh(static_cast<StaticMeshNode&>(node).GetMesh());
                break;
            case StubType:
                if (type == typeid(StubNode)) {
                    PutMember(out, "source");
                    out.String(static_cast<StubNode&>(node).source.Value());
                }
                break;
            default: break;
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
            out.Put(",\n      ");
            out.String(SplineComponentNames.GetStringFromEnum(type));
            out.Put(": [");
            for (size_t i = 0; i < order.size(); ++i) {
                const SplineKey& key = keys[order[i]];
                if (i) out.Put(',');
                out.Put("\n        {\"time\": ");
                out.Float(key.time);
                out.Put(", \"value\": ");
                out.Float(key.value);
                if (key.autotangent) out.Put(", \"autotangent\": true");
                else out.Put(", \"autotangent\": false");
                if (key.breakpoint) out.Put(", \"breakpoint\": true");
                else out.Put(", \"breakpoint\": false");
                if (key.linear) out.Put(", \"linear\": true}");
                else out.Put(", \"linear\": false}");
            }
            out.Put("\n      ]");
        }
    }

    // A node without a texture (its payload was refused) is written with a size
    // the loader refuses again.
    void WriteTexture(const GpuTexture* texture) {
        const int format = texture ? texture->format : 0;
        PutMember(out, "width");
        out.Int(texture ? texture->width : 0);
        PutMember(out, "height");
        out.Int(texture ? texture->height : 0);
        PutMember(out, "type");
        // An unknown type was loaded as format -1, which no name gives back.
        const bool named = format >= RGBA8 && format <= RGBA32F;
        out.String(named ? TextureFormatNames.GetStringFromEnum(format) : "");
        PutMember(out, "base64");
        std::string base64;
        if (texture) {
            size_t bytes =
                std::min(texture->data.size(), size_t(texture->width) * size_t(texture->height) *
                                                   size_t(BytesPerTexel(format)));
            AppendBase64(base64, std::string_view(
                                     reinterpret_cast<const char*>(texture->data.data()), bytes));
        }
        out.Put('"');
        out.Put(base64);
        out.Put('"');
    }

    // A node without a mesh (its payload was refused) is written with an index
    // past its no vertices, which the loader refuses again.
    void WriteMesh(const GpuMesh* mesh) {
        PutMember(out, "format");
        out.Int(mesh && mesh->format ? mesh->format->mask : 0);
        PutMember(out, "vertexcount");
        out.Int(mesh ? mesh->vertexCount : 0);
        PutMember(out, "vertices");
        out.Put('[');
        if (mesh) {
            const size_t count = mesh->vertexData.size() / sizeof(float);
            for (size_t i = 0; i < count; ++i) {
                float value;
                std::memcpy(&value, mesh->vertexData.data() + i * sizeof(float), sizeof value);
                if (i) out.Put(", ");
                out.Float(value);
            }
        }
        out.Put(']');
        if (!mesh) {
            out.Put(",\n      \"indices\": [0],\n      \"indexcount\": 1");
            return;
        }
        if (mesh->indexCount <= 0) return;
        PutMember(out, "indices");
        out.Put('[');
        for (size_t i = 0; i < mesh->indexData.size(); ++i) {
            if (i) out.Put(", ");
            out.Int(mesh->indexData[i]);
        }
        out.Put(']');
        PutMember(out, "indexcount");
        out.Int(mesh->indexCount);
    }

    void WriteSlots(const DocumentNode& entry, Node& prototype) {
        const std::vector<Slot*>& inputs = entry.node->inputs;
        bool opened = false;
        for (size_t index = 0; index < inputs.size(); ++index) {
            Slot& slot = *inputs[index];
            // The loader finds the first input of a name; a later one is out of reach.
            bool hidden = false;
            for (size_t before = 0; before < index && !hidden; ++before)
                hidden = SameName(*inputs[before], slot);
            if (hidden) continue;
            const size_t mark = out.Size();
            if (opened) out.Put(",\n        ");
            else out.Put(",\n      \"slots\": {\n        ");
            out.String(slot.Name());
            out.Put(": ");
            if (WriteSlot(entry, slot, PrototypeSlot(prototype, index, slot))) opened = true;
            else out.Truncate(mark);
        }
        if (opened) out.Put("\n      }");
    }

    // Slots of one name share one name descriptor; the text decides otherwise.
    static bool SameName(const Slot& a, const Slot& b) {
        return &a.Name() == &b.Name() || a.Name() == b.Name();
    }

    // The prototype's input of the same name (by place first: usually the same).
    static const Slot* PrototypeSlot(const Node& prototype, size_t index, const Slot& slot) {
        const std::vector<Slot*>& inputs = prototype.inputs;
        if (index < inputs.size() && SameName(*inputs[index], slot)) return inputs[index];
        for (const Slot* candidate : inputs)
            if (SameName(*candidate, slot)) return candidate;
        return nullptr;
    }

    // Writes the value of one slot member; false when the slot needs none.
    bool WriteSlot(const DocumentNode& entry, Slot& slot, const Slot* prototypeSlot) {
        switch (ValueCodec::SlotType(slot)) {
            case StringType: return WriteValueSlot<StringType>(entry, slot, prototypeSlot);
            case FloatType: return WriteValueSlot<FloatType>(entry, slot, prototypeSlot);
            case Vec2Type: return WriteValueSlot<Vec2Type>(entry, slot, prototypeSlot);
            case Vec3Type: return WriteValueSlot<Vec3Type>(entry, slot, prototypeSlot);
            case Vec4Type: return WriteValueSlot<Vec4Type>(entry, slot, prototypeSlot);
            default: return WriteReferenceSlot(entry, slot);
        }
    }

    // {"default": ..., "id": ...} when connected or off the class's default. A
    // slot the class does not build (a stub's parameter) starts at the type's zero.
    template <int N>
    bool WriteValueSlot(const DocumentNode& entry, Slot& slot, const Slot* prototypeSlot) {
        auto& valueSlot = static_cast<ValueSlot<N>&>(slot);
        // Same name, so the same class in all but a hostile case: checked all the same.
        auto* prototypeValueSlot = prototypeSlot && typeid(*prototypeSlot) == typeid(slot)
                                       ? static_cast<const ValueSlot<N>*>(prototypeSlot)
                                       : dynamic_cast<const ValueSlot<N>*>(prototypeSlot);
        Node* source = slot.RawSource();
        const bool connected = source && source != &valueSlot.DefaultNode();
        // A string slot takes no connection.
        const int32_t* id = connected && N != StringType ? IdOf(entry, slot, source) : nullptr;
        if (!id) {
            const bool atClassDefault =
                prototypeValueSlot ? SameBits(valueSlot.Default(), prototypeValueSlot->Default())
                                   : SameBits(valueSlot.Default(), ValueOf<N>());
            if (atClassDefault) return false;
        }
        out.Put("{\"default\": ");
        PutValue(out, valueSlot.Default());
        if (id) {
            out.Put(", \"id\": ");
            out.Int(*id);
        }
        out.Put('}');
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
            out.Int(*id);
            return true;
        }
        bool any = false;
        for (Node* source : slot.RawSources()) {
            const int32_t* id = IdOf(entry, slot, source);
            if (!id) continue;
            if (any) out.Put(", ");
            else out.Put('[');
            any = true;
            out.Int(*id);
        }
        if (any) out.Put(']');
        return any;
    }

    const int32_t* IdOf(const DocumentNode& entry, const Slot& slot, Node* source) {
        // Connections mostly reach nodes listed nearby, which were just written
        // and are still in the cache; the table is for the rest.
        const size_t from = current > NearbyNodes ? current - NearbyNodes : 0;
        const size_t to = std::min(nodes.size(), current + NearbyNodes + 1);
        for (size_t index = from; index < to; ++index)
            if (nodes[index].node == source) return &nodes[index].id;
        if (!knownIds) {
            if (!ids) ids = std::make_unique<IdsByNode>(nodes);
            knownIds = ids.get();
        }
        if (const int32_t* id = knownIds->IdOf(source)) return id;
        LOG_ERROR("Node %d, slot \"%s\": connected to a node outside the document; not written",
                  entry.id, slot.Name().c_str());
        return nullptr;
    }

    static constexpr size_t NearbyNodes = 8;

    const std::vector<DocumentNode>& nodes;
    const NodeIds* knownIds;         // the caller's, or ids once made
    size_t current = 0;              // the index of the node being written
    std::unique_ptr<IdsByNode> ids;  // made when a connection reaches beyond the nearby nodes
    ClassPrototypes prototypes;
    std::vector<uint32_t> order;  // spline keys in insertion order
    JSONTextOut out;
};

}  // namespace

std::string SaveDocument(const std::vector<DocumentNode>& nodes) {
    return DocumentWriter(nodes, std::string()).Text();
}

void SaveDocument(const std::vector<DocumentNode>& nodes, std::string& text) {
    text = DocumentWriter(nodes, std::move(text)).Text();
}

void SaveDocument(const std::vector<DocumentNode>& nodes, const NodeIds& ids, std::string& text) {
    text = DocumentWriter(nodes, std::move(text), &ids).Text();
}

std::string SaveElement(const DocumentNode& entry, const NodeIds& ids) {
    const std::vector<DocumentNode> one{entry};
    return DocumentWriter(one, std::string(), &ids).Element();
}

bool SaveDocumentFile(const std::string& path, const std::vector<DocumentNode>& nodes,
                      std::string& error) {
    return WriteOutputFile(path, SaveDocument(nodes), &error);
}

bool SaveDocumentFile(const std::string& path, const std::vector<DocumentNode>& nodes,
                      const NodeIds& ids, std::string& error) {
    std::string text;
    SaveDocument(nodes, ids, text);
    return WriteOutputFile(path, text, &error);
}
