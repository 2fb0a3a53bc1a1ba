#pragma once
// Turns a document's JSON text into live nodes in two passes: the node pass
// creates every node and applies its payload, the connection pass then sets
// slot defaults and makes connections, so a connection may name a later node.
// The nodes it creates belong to nobody and outlive the loader. A malformed
// element is reported and skipped; the rest of the document still loads. Each
// message about the text is followed by a line naming the file, line and
// column it is about; finding them costs nothing until a message needs one.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

#include "document/DocumentNode.h"
#include "document/NodeIdTable.h"
#include "document/PayloadResult.h"
#include "graph/ValueNode.h"

class Document;
class DocumentLocator;
class NodeClass;
class Node;
class Slot;
class TextLines;

class JSONDeserializer {
public:
    // text: the whole document, NUL-terminated; fileName names it in the
    // lines that say where a fault is ("document" when null).
    // outside, when given, finds the nodes that ids not in the text name (a
    // fragment read into an open document connects to its nodes).
    explicit JSONDeserializer(const char* text, const char* fileName = nullptr,
                              const NodesById* outside = nullptr);
    ~JSONDeserializer();

    JSONDeserializer(const JSONDeserializer&) = delete;
    JSONDeserializer& operator=(const JSONDeserializer&) = delete;

    NodeIdTable nodesById;                   // a later element of an id replaces an earlier one
    std::vector<Node*> replacedNodes;        // those earlier nodes: out of the table, still alive
    Document* document = nullptr;            // the last "Document" node met, or null
    std::vector<DocumentNode> elementNodes;  // every node made, in the order of its element

    PayloadResult DeserializeTextureNode(const rapidjson::Value& element,
                                         StaticValueNode<TextureType>& node);

private:
    const NodesById* outside;

    // Where a slot description stands; made into text only for a message.
    struct SlotPlace {
        size_t index;                         // the element's, in "nodes"
        int32_t id;                           // the element's
        std::string_view key;                 // the slot's name as the document writes it
        const rapidjson::Value* slots;        // the element's "slots"
        const rapidjson::Value* description;  // the member's value
        std::string Text() const;
    };

    // What the connection pass needs of an element the node pass kept, beside
    // its entry in elementNodes (at the same place in both lists).
    struct KeptElement {
        const rapidjson::Value* slots;  // its "slots", or null
        size_t index;                   // in "nodes"
    };

    // The node class of a document's class name. Documents name few classes many
    // times over: a short list of the names met so far saves the registry's lookup.
    NodeClass* FindNodeClass(std::string_view displayName);

    // False when the element is skipped; kept is filled otherwise.
    bool DeserializeElement(const rapidjson::Value& element, size_t index, KeptElement& kept);
    PayloadResult DeserializePayload(const rapidjson::Value& element, Node& node);
    void ConnectSlots(const KeptElement& element, const DocumentNode& made);
    void ApplySlotDescription(Slot& slot, const rapidjson::Value& description,
                              const SlotPlace& place);
    template <int N>
    void ApplyValueSlotDescription(Slot& slot, const rapidjson::Value& description,
                                   const SlotPlace& place);
    void ConnectValueSlot(Slot& slot, const rapidjson::Value& description, const SlotPlace& place);
    void ConnectReferenceSlot(Slot& slot, const rapidjson::Value& ids, const SlotPlace& place);
    // idValue: where the document writes id (an element of the slot's array, its "id").
    void ConnectToId(Slot& slot, int32_t id, const rapidjson::Value& idValue,
                     const SlotPlace& place);

    // "\nfile:line:column: nodes[3] (id 7), \"slots.Colour\"": where a value
    // inside element begins (inElement: a member or element of element, then of
    // that one, and so on; the path ends at a null), to append to a message
    // about it. Empty outside the parse of a document.
    std::string PlaceLine(const rapidjson::Value& element,
                          std::initializer_list<const rapidjson::Value*> inElement);
    std::string KeyPathPlaceLine(const rapidjson::Value& element, std::string_view keyPath);
    std::string PathPlaceLine(const rapidjson::Value& element,
                              const std::vector<const rapidjson::Value*>& inElement);
    // The same for the slot description at place, or a value inside it.
    std::string SlotPlaceLine(const SlotPlace& place,
                              const rapidjson::Value* inDescription = nullptr);
    // The lines after a parse error: its place, the line quoted and a caret.
    std::string ParseErrorLines(size_t offset, const char* reason);
    // The place line of a value that is not inside an element.
    std::string RootPlaceLine(const std::vector<const rapidjson::Value*>& path, const char* what);
    std::string_view Text();
    TextLines& Lines();
    DocumentLocator& Locator();

    std::vector<std::pair<std::string, NodeClass*>> classesMet;  // null for unknown names
    bool repeatedIds = false;  // an id came twice: its elements all connect to the last node

    // For the place lines, only while the constructor runs.
    const char* documentText = nullptr;
    size_t documentTextLength = 0;  // measured when a place is first needed
    const char* documentName;
    const rapidjson::Value* root = nullptr;      // the parsed document
    const rapidjson::Value* nodeList = nullptr;  // its "nodes"
    std::unique_ptr<DocumentLocator> locator;    // made for the first place line
    std::unique_ptr<TextLines> lines;            // likewise
};
