/*
 * Appends an account of the given nodes, in list order, to one string: a header, name and position
 * for each node, then a payload chosen by the node's exact class, then its input slots. A table
 * from node to id is filled from the whole list before any text is written, so a connection can be
 * given as a number even when its source comes later in the list. Floats go out as bit patterns
 * and bulk data as checksums, so a one-bit change in a float shows while a large texture still
 * takes one line.
 */
#include "document/GraphDescription.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <typeinfo>
#include <unordered_map>

#include "animation/FloatSplineNode.h"
#include "graph/NodeClass.h"
#include "graph/ValueSlot.h"
#include "render/GpuMesh.h"
#include "render/GpuTexture.h"
#include "render/VertexFormat.h"
#include "scene/StaticMeshNode.h"
#include "shaders/StubNode.h"

namespace {

std::string Bits(float value) {
    uint32_t bits;
    // Copying the bytes is the defined way to read a float's bits; reading through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&bits, &value, sizeof bits);
    char text[16];
    std::snprintf(text, sizeof text, "%08" PRIx32, bits);
    return text;
}

std::string Bits(const Vec2& v) { return Bits(v.x) + " " + Bits(v.y); }
std::string Bits(const Vec3& v) { return Bits(v.x) + " " + Bits(v.y) + " " + Bits(v.z); }
std::string Bits(const Vec4& v) {
    return Bits(v.x) + " " + Bits(v.y) + " " + Bits(v.z) + " " + Bits(v.w);
}
std::string Bits(const std::string& text) { return "\"" + text + "\""; }

// FNV-1a over bytes: enough to tell two payloads apart in a description.
std::string Checksum(const void* data, size_t size) {
    // With size 0 the loop never touches data, and the starting value itself is printed:
    // cbf29ce484222325.
    uint64_t hash = 14695981039346656037ull;
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
    char text[24];
    std::snprintf(text, sizeof text, "%016" PRIx64, hash);
    return text;
}

// Good for one call of Text, which moves the result out. It keeps a reference to the caller's
// list, so the list must outlive it.
class Describer {
public:
    explicit Describer(const std::vector<DocumentNode>& nodes) : nodes(nodes) {
        for (const DocumentNode& entry : nodes) ids[entry.node] = entry.id;
    }

    std::string Text() {
        for (const DocumentNode& entry : nodes) DescribeNode(entry);
        return std::move(out);
    }

private:
    void DescribeNode(const DocumentNode& entry) {
        Node& node = *entry.node;
        // typeid on the reference gives the object's dynamic class, not Node. A class the registry
        // does not find is printed as "?" and the rest of the node is still described.
        NodeClass* nodeClass = NodeClassRegistry::Instance().FindByType(typeid(node));
        out += "node " + std::to_string(entry.id) + " " +
               (nodeClass ? nodeClass->DisplayName() : std::string("?")) + "\n";
        out += "  name \"" + node.GetName() + "\"\n";
        out += "  position " + Bits(node.GetPosition()) + "\n";
        Payload(node);
        for (Slot* slot : node.inputs) DescribeSlot(*slot);
    }

    // Types are compared exactly, so a subclass of a value node does not take its base's branch,
    // and a class with no branch adds no line. Each static_cast relies on the comparison just
    // before it.
    void Payload(Node& node) {
        const std::type_info& type = typeid(node);
        if (type == typeid(StaticValueNode<FloatType>))
            out += "  value " + Bits(static_cast<StaticValueNode<FloatType>&>(node).value) + "\n";
        else if (type == typeid(StaticValueNode<Vec3Type>))
            out += "  value " + Bits(static_cast<StaticValueNode<Vec3Type>&>(node).value) + "\n";
        else if (type == typeid(StaticValueNode<Vec4Type>))
            out += "  value " + Bits(static_cast<StaticValueNode<Vec4Type>&>(node).value) + "\n";
        else if (type == typeid(FloatSplineNode)) Spline(static_cast<FloatSplineNode&>(node));
        else if (type == typeid(StaticValueNode<TextureType>))
            Texture(static_cast<StaticValueNode<TextureType>&>(node).value);
        else if (type == typeid(StaticMeshNode)) Mesh(static_cast<StaticMeshNode&>(node).GetMesh());
        else if (type == typeid(StubNode))
            out += "  source " +
                   Checksum(static_cast<StubNode&>(node).source.Value().data(),
                            static_cast<StubNode&>(node).source.Value().size()) +
                   "\n";
    }

    void Spline(FloatSplineNode& spline) {
        for (int type = 0; type < SplineComponentCount; ++type) {
            // Keys are written in stored order, so the same keys in another order describe
            // differently. The three flags appear only when set.
            for (const SplineKey& key : spline.components[type].keys) {
                out += "  key " + std::to_string(type) + " " + Bits(key.time) + " " +
                       Bits(key.value) + " tangents " + Bits(key.inTangent) + " " +
                       Bits(key.outTangent) + (key.linear ? " linear" : "") +
                       (key.autotangent ? " auto" : "") + (key.breakpoint ? " break" : "") + "\n";
            }
        }
    }

    void Texture(const GpuTexture* texture) {
        if (!texture) {
            out += "  texture none\n";
            return;
        }
        out += "  texture " + std::to_string(texture->width) + "x" +
               std::to_string(texture->height) + " format " + std::to_string(texture->format) +
               " pixels " + Checksum(texture->data.data(), texture->data.size()) + "\n";
    }

    void Mesh(const GpuMesh* mesh) {
        if (!mesh) {
            out += "  mesh none\n";
            return;
        }
        // Checksum takes a size in bytes, hence the multiplication for the indices, whose size()
        // counts elements.
        out += "  mesh format " + std::to_string(mesh->format ? mesh->format->mask : -1) +
               " vertices " + std::to_string(mesh->vertexCount) + " " +
               Checksum(mesh->vertexData.data(), mesh->vertexData.size()) + " indices " +
               std::to_string(mesh->indexCount) + " " +
               Checksum(mesh->indexData.data(), mesh->indexData.size() * sizeof(uint32_t)) + "\n";
    }

    // Tries one value type and tells whether it matched, so that the caller can stop at the first
    // match.
    template <int N>
    bool ValueDefault(Slot& slot) {
        auto* valueSlot = dynamic_cast<ValueSlot<N>*>(&slot);
        if (!valueSlot) return false;
        out += " default " + Bits(valueSlot->Default());
        return true;
    }

    void DescribeSlot(Slot& slot) {
        out += "  slot \"" + slot.Name() + "\"";
        // The || chain is used for its short circuit: the first matching type writes the default
        // and ends it. A slot of none of these types gets no default in the text.
        ValueDefault<FloatType>(slot) || ValueDefault<Vec2Type>(slot) ||
            ValueDefault<Vec3Type>(slot) || ValueDefault<Vec4Type>(slot) ||
            ValueDefault<StringType>(slot);
        // A single slot becomes a list of one, which may hold null; the loop below skips that
        // null.
        std::vector<Node*> sources =
            slot.IsMulti() ? slot.RawSources() : std::vector<Node*>{slot.RawSource()};
        for (Node* source : sources) {
            // A slot that uses its default shows no connection, even if it has a source.
            if (!source || slot.UsesDefault()) continue;
            auto found = ids.find(source);
            // A source that is not in the described list has no id to print.
            out += found == ids.end() ? " <- outside" : " <- " + std::to_string(found->second);
        }
        out += "\n";
    }

    const std::vector<DocumentNode>& nodes;
    std::unordered_map<const Node*, int32_t> ids;
    std::string out;
};

}  // namespace

std::string DescribeGraph(const std::vector<DocumentNode>& nodes) {
    return Describer(nodes).Text();
}
