#pragma once
// Turns a document's JSON text into live nodes in two passes: the node pass
// creates every node and applies its payload, the connection pass then sets
// slot defaults and makes connections, so a connection may name a later node.
// The nodes it creates belong to nobody and outlive the loader. A malformed
// element is reported and skipped; the rest of the document still loads.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "document/DocumentNode.h"
#include "document/NodeIdTable.h"
#include "document/PayloadResult.h"
#include "graph/ValueNode.h"

class Document;
class NodeClass;
class Node;
class Slot;

class JSONDeserializer {
public:
    // text: the whole document, NUL-terminated.
    explicit JSONDeserializer(const char* text);

    JSONDeserializer(const JSONDeserializer&) = delete;
    JSONDeserializer& operator=(const JSONDeserializer&) = delete;

    NodeIdTable nodesById;                   // a later element of an id replaces an earlier one
    std::vector<Node*> replacedNodes;        // those earlier nodes: out of the table, still alive
    Document* document = nullptr;            // the last "Document" node met, or null
    std::vector<DocumentNode> elementNodes;  // every node made, in the order of its element

    PayloadResult DeserializeTextureNode(const rapidjson::Value& element,
                                         StaticValueNode<TextureType>& node);

private:
    // Where a slot description stands; made into text only for a message.
    struct SlotPlace {
        size_t index;          // the element's, in "nodes"
        int32_t id;            // the element's
        std::string_view key;  // the slot's name as the document writes it
        std::string Text() const;
    };

    // What the connection pass needs of an element the node pass kept.
    struct KeptElement {
        const rapidjson::Value* slots;  // its "slots", or null
        Node* node;                     // the node it made
        int32_t id;
        size_t index;
    };

    // The node class of a document's class name. Documents name few classes many
    // times over: a short list of the names met so far saves the registry's lookup.
    NodeClass* FindNodeClass(std::string_view displayName);

    // False when the element is skipped; kept is filled otherwise.
    bool DeserializeElement(const rapidjson::Value& element, size_t index, KeptElement& kept);
    PayloadResult DeserializePayload(const rapidjson::Value& element, Node& node);
    void ConnectSlots(const KeptElement& element);
    void ApplySlotDescription(Slot& slot, const rapidjson::Value& description,
                              const SlotPlace& place);
    template <int N>
    bool ApplyValueSlotDescription(Slot& slot, const rapidjson::Value& description,
                                   const SlotPlace& place);
    void ConnectValueSlot(Slot& slot, const rapidjson::Value& description, const SlotPlace& place);
    void ConnectReferenceSlot(Slot& slot, const rapidjson::Value& ids, const SlotPlace& place);
    void ConnectToId(Slot& slot, int32_t id, const SlotPlace& place);

    std::vector<std::pair<std::string, NodeClass*>> classesMet;  // null for unknown names
    bool repeatedIds = false;  // an id came twice: its elements all connect to the last node
};
