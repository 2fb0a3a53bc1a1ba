/*
 * Builds an edit that trades contents between a document's node and a second, detached node of the
 * same class. Replace wraps the given element as a fragment of one node, has
 * StructureEdits::ReadFragment build that node, and hands it to PayloadSwap. Exchange then swaps
 * what the two nodes hold, so running it twice puts both back as they were. Replace itself leaves
 * the document's node alone; the first Apply makes the change.
 */
#include "edit/PayloadEdit.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <typeindex>
#include <typeinfo>
#include <vector>

#include "animation/FloatSplineNode.h"
#include "document/LoadDocument.h"
#include "edit/DocumentModel.h"
#include "edit/StructureEdits.h"
#include "edit/ValueEdits.h"
#include "graph/NodeClass.h"
#include "graph/ValueNode.h"
#include "scene/StaticMeshNode.h"
#include "shaders/StubNode.h"

namespace {

// Chosen in Replace from the node's exact class; the static casts in Exchange rely on it.
enum class Kind { Spline, Stub, Mesh, Texture };

// Owns other and frees it with the edit, whichever payload it holds by then: the new one before
// Apply or after Revert, the old one after Apply. Copying is off because two copies would free the
// same node.
class PayloadSwap : public Edit {
public:
    PayloadSwap(DocumentModel& model, int32_t id, Kind kind, Node* other)
        : model(model), id(id), kind(kind), other(other) {}
    ~PayloadSwap() override {
        std::vector<DocumentNode> held{{id, other}};
        FreeDocumentNodes(held);
    }
    PayloadSwap(const PayloadSwap&) = delete;
    PayloadSwap& operator=(const PayloadSwap&) = delete;

    void Apply() override { Exchange(); }
    void Revert() override { Exchange(); }
    // Says yes without comparing payloads, so an element equal to the present payload still counts
    // as a change.
    bool Changes() const override { return true; }
    std::string Describe() const override {
        return "replaced the payload of " + ValueEdits::Label(id);
    }

private:
    // Looks the node up by id at each call and does nothing when the model no longer has it.
    void Exchange() {
        Node* node = model.Find(id);
        if (!node) return;
        switch (kind) {
            case Kind::Spline: {
                auto& mine = static_cast<FloatSplineNode&>(*node);
                auto& theirs = static_cast<FloatSplineNode&>(*other);
                for (int32_t type = 0; type < SplineComponentCount; ++type) {
                    // A full copy, because the next call overwrites the keys of mine before they
                    // can be handed to theirs. The insertion count travels with its keys.
                    const SplineFloatComponent kept = mine.components[type];
                    mine.ReplaceKeys(type, theirs.components[type].keys,
                                     theirs.components[type].insertions);
                    theirs.ReplaceKeys(type, kept.keys, kept.insertions);
                }
                break;
            }
            case Kind::Stub: {
                auto& mine = static_cast<StubNode&>(*node);
                auto& theirs = static_cast<StubNode&>(*other);
                const std::string kept = mine.source.Default();
                mine.source.SetDefault(theirs.source.Default());
                theirs.source.SetDefault(kept);
                break;
            }
            case Kind::Mesh: {
                auto& mine = static_cast<StaticMeshNode&>(*node);
                auto& theirs = static_cast<StaticMeshNode&>(*other);
                // The inner call gives mine the mesh of theirs, and what it returns goes to
                // theirs. With A in mine and B in theirs, mine ends with B and theirs with A.
                theirs.ExchangeMesh(mine.ExchangeMesh(theirs.GetMesh()));
                break;
            }
            case Kind::Texture: {
                auto& mine = static_cast<StaticValueNode<TextureType>&>(*node);
                auto& theirs = static_cast<StaticValueNode<TextureType>&>(*other);
                GpuTexture* kept = mine.value;
                // Only pointers change places here, no pixels are copied. The document's node goes
                // through SetValue; the held node, which has nothing connected, gets the bare
                // pointer.
                mine.SetValue(theirs.value);
                theirs.value = kept;
                break;
            }
        }
    }

    DocumentModel& model;
    const int32_t id;
    const Kind kind;
    Node* const other;  // the node the element was read into: holds the payload not in use
};

}  // namespace

namespace PayloadEdit {

std::unique_ptr<Edit> Replace(DocumentModel& model, int32_t id, const std::string& elementText,
                              std::string& error) {
    Node* node = model.Find(id);
    if (!node) {
        error = "No node has the id " + std::to_string(id) + ".";
        return nullptr;
    }
    // The dynamic class of the node. It is compared for equality, so a class derived from one of
    // the four would be turned down.
    const std::type_info& type = typeid(*node);
    Kind kind;
    if (type == typeid(FloatSplineNode)) kind = Kind::Spline;
    else if (type == typeid(StubNode)) kind = Kind::Stub;
    else if (type == typeid(StaticMeshNode)) kind = Kind::Mesh;
    else if (type == typeid(StaticValueNode<TextureType>)) kind = Kind::Texture;
    else {
        const NodeClass* nodeClass =
            NodeClassRegistry::Instance().FindByType(std::type_index(type));
        error = "The " + ValueEdits::Label(id) + " (" +
                (nodeClass ? nodeClass->DisplayName() : std::string("?")) +
                ") has no payload: only a \"Float Spline\", a \"Stub\", a \"Static Mesh\" or a "
                "\"Texture\" has one.";
        return nullptr;
    }
    rapidjson::Document element;
    element.Parse(elementText.c_str());
    if (element.HasParseError() || !element.IsObject()) {
        error = "\"element\" must be an object of a document element's members.";
        return nullptr;
    }
    // The element alone, read as a node of the same class with nothing connected.
    auto& allocator = element.GetAllocator();
    // Whatever the caller wrote here is dropped, so the element can bring neither connections nor
    // another class. The class name comes from the target node, and the id 0 serves only inside
    // the fragment.
    element.RemoveMember("slots");
    element.RemoveMember("id");
    element.RemoveMember("node");
    const NodeClass* nodeClass = NodeClassRegistry::Instance().FindByType(std::type_index(type));
    element.AddMember("node", rapidjson::Value(nodeClass->DisplayName().c_str(), allocator),
                      allocator);
    element.AddMember("id", 0, allocator);
    rapidjson::Value nodes(rapidjson::kArrayType);
    nodes.PushBack(element, allocator);
    // Shares the allocator of element, whose values are moved in rather than copied, so element
    // has to outlive fragment.
    rapidjson::Document fragment(rapidjson::kObjectType, &allocator);
    fragment.AddMember("nodes", nodes, allocator);
    rapidjson::StringBuffer text;
    rapidjson::Writer<rapidjson::StringBuffer> writer(text);
    fragment.Accept(writer);
    std::vector<DocumentNode> made;
    if (!StructureEdits::ReadFragment(model, text.GetString(), made, error)) return nullptr;
    // Exchange casts without checking, so anything but one node of exactly this class is refused.
    // No edit owns the nodes yet, hence they are freed here.
    if (made.size() != 1 || typeid(*made.front().node) != type) {
        FreeDocumentNodes(made);
        error = "The element could not be read as a payload of " + ValueEdits::Label(id) + ".";
        return nullptr;
    }
    return std::make_unique<PayloadSwap>(model, id, kind, made.front().node);
}

}  // namespace PayloadEdit
