/*
 * Parses the text and builds its nodes entirely inside the constructor. Each element of "nodes"
 * first becomes a node with its payload and an entry in the id table; slots are applied
 * afterwards, when every id that will be known is in that table. A fault is logged and costs the
 * part it touches: a field, a slot, an element, or the whole load if the text does not parse or
 * has no "nodes" array. The parsed tree, the text and the objects that find places in it are
 * shared through members by the message helpers, and these members are cleared when the
 * constructor ends.
 */
#include "document/JSONDeserializer.h"

#include <cstring>
#include <memory>
#include <typeinfo>

#include <rapidjson/error/en.h>

#include "animation/FloatSplineNode.h"
#include "document/DocumentLocator.h"
#include "document/JSONReaders.h"
#include "document/MeshPayload.h"
#include "document/PlaceLines.h"
#include "document/SplinePayload.h"
#include "document/StubPayload.h"
#include "document/TextLines.h"
#include "document/ValueCodec.h"
#include "document/ValuePayloads.h"
#include "graph/Document.h"
#include "graph/NodeClass.h"
#include "graph/MessageQueue.h"
#include "graph/ValueSlot.h"
#include "scene/StaticMeshNode.h"
#include "shaders/StubNode.h"
#include "system/Logger.h"

namespace {

// "nodes[3] (id 7)", or "nodes[3]" while the id is unknown: enough to find the element.
std::string DescribeElement(size_t index, const int32_t* id) {
    std::string text = "nodes[" + std::to_string(index) + "]";
    if (id) text += " (id " + std::to_string(*id) + ")";
    return text;
}

}  // namespace

// For example: nodes[3] (id 7), slot "Colour".
std::string JSONDeserializer::SlotPlace::Text() const {
    return DescribeElement(index, &id) + ", slot \"" + std::string(key) + "\"";
}

JSONDeserializer::JSONDeserializer(const char* text, const char* fileName, const NodesById* outside)
    : outside(outside), documentText(text), documentName(fileName ? fileName : "document") {
    if (!text) {
        LOG_ERROR("No document text");
        return;
    }
    // The parsed tree and the text are the caller's only while loading.
    struct ForgetTheText {
        JSONDeserializer& loader;
        // Runs on every way out from here on, early returns and exceptions included. root and
        // nodeList point into the local json, so they would dangle once the constructor is done.
        ~ForgetTheText() {
            loader.documentText = nullptr;
            loader.root = loader.nodeList = nullptr;
            loader.locator.reset();
            loader.lines.reset();
        }
    } forget{*this};
    rapidjson::Document json;
    // Iterative: the call stack stays flat however deep the text nests.
    json.Parse<rapidjson::kParseIterativeFlag>(text);
    // root is still null here, so the message is placed by byte offset alone, without the tree.
    if (json.HasParseError()) {
        const char* reason = rapidjson::GetParseError_En(json.GetParseError());
        LOG_ERROR("Document is not valid JSON: %s (at byte %zu)%s", reason, json.GetErrorOffset(),
                  ParseErrorLines(json.GetErrorOffset(), reason).c_str());
        return;
    }
    // Set only after a good parse: from here on the helpers can place a value by its path in the
    // tree.
    root = &json;
    const rapidjson::Value* nodes = FindMember(json, "nodes");
    if (!nodes || !nodes->IsArray()) {
        // The message points at the "nodes" value when there is one of the wrong type, and at the
        // root when there is none.
        LOG_ERROR("Document root is not an object with a \"nodes\" array%s",
                  nodes ? RootPlaceLine({root, nodes}, "\"nodes\"").c_str()
                        : RootPlaceLine({root}, "the root").c_str());
        return;
    }
    nodeList = nodes;

    // Ids are looked up once per connection: no rehashing while the table fills.
    nodesById.reserve(nodes->Size());

    LOG_INFO("Loading nodes...");
    // The elements the node pass kept, for the connection pass.
    std::vector<KeptElement> kept;
    kept.reserve(nodes->Size());
    elementNodes.reserve(nodes->Size());
    for (rapidjson::SizeType index = 0; index < nodes->Size(); ++index) {
        KeptElement element;
        // A skipped element enters neither kept nor elementNodes, so both lists stay in step. If
        // nodes[1] is skipped, nodes[2] lands at place 1 in both, and its own index 2 is stored
        // for the messages.
        if (DeserializeElement((*nodes)[index], index, element)) kept.push_back(element);
    }

    LOG_INFO("Loading connections...");
    {
        // Each connection tells whoever lists the nodes above it; told once at the
        // end, a long chain costs a walk in place of one per connection.
        StructureChangeHold hold;
        for (size_t at = 0; at < kept.size(); ++at) ConnectSlots(kept[at], elementNodes[at]);
    }

    LOG_INFO("Loading done.");
}

// Defined here, where DocumentLocator and TextLines are complete types, as their unique_ptr
// members need for deletion. The nodes are not deleted.
JSONDeserializer::~JSONDeserializer() = default;

namespace {

// The members of an element the loader reads itself, found in one walk; the
// first of a repeated key counts, as with a lookup by name.
struct ElementMembers {
    // Each pointer stays null when the element lacks the key, and otherwise points into the parsed
    // tree.
    const rapidjson::Value* node = nullptr;
    const rapidjson::Value* id = nullptr;
    const rapidjson::Value* name = nullptr;
    const rapidjson::Value* position = nullptr;
    const rapidjson::Value* slots = nullptr;
};

// The length is compared first, so memcmp stays within the key, and a key with an embedded NUL
// cannot pass for a shorter name.
bool KeyIs(const rapidjson::Value& key, const char* text, rapidjson::SizeType length) {
    return key.GetStringLength() == length && std::memcmp(key.GetString(), text, length) == 0;
}

ElementMembers FindElementMembers(const rapidjson::Value& element) {
    ElementMembers found;
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
        const rapidjson::Value& key = member->name;
        const rapidjson::Value* value = &member->value;
        const rapidjson::Value** place = nullptr;
        // The length leaves at most two names to compare for a key. A new member needs its
        // comparison under the case of its own length, or it is never found.
        switch (key.GetStringLength()) {
            case 2:
                if (KeyIs(key, "id", 2)) place = &found.id;
                break;
            case 4:
                if (KeyIs(key, "node", 4)) place = &found.node;
                else if (KeyIs(key, "name", 4)) place = &found.name;
                break;
            case 5:
                if (KeyIs(key, "slots", 5)) place = &found.slots;
                break;
            case 8:
                if (KeyIs(key, "position", 8)) place = &found.position;
                break;
            default: break;
        }
        // place is null for keys that are not collected here, such as payload keys. The second
        // test keeps the first value: of "id": 1, "id": 2 the 1 counts.
        if (place && !*place) *place = value;
    }
    return found;
}

}  // namespace

// The id is read first so that later messages can name it. Nothing enters the tables until the
// payload has been read, so a skipped element leaves no trace in them.
bool JSONDeserializer::DeserializeElement(const rapidjson::Value& element, size_t index,
                                          KeptElement& kept) {
    if (!element.IsObject()) {
        LOG_ERROR("%s is not an object; element skipped%s", DescribeElement(index, nullptr).c_str(),
                  PlaceLine(element, {}).c_str());
        return false;
    }
    ElementMembers members = FindElementMembers(element);
    // IsInt accepts neither 7.0 nor 3000000000. When "id" is absent, the null ends the path given
    // to PlaceLine and the message points at the element itself.
    if (!members.id || !members.id->IsInt()) {
        LOG_ERROR("%s: \"id\" is missing or not a 32-bit integer; element skipped%s",
                  DescribeElement(index, nullptr).c_str(),
                  PlaceLine(element, {members.id}).c_str());
        return false;
    }
    int32_t id = members.id->GetInt();
    // Called only for a message, so an element without faults costs no string building.
    auto where = [&] { return DescribeElement(index, &id); };
    if (!members.node || !members.node->IsString()) {
        LOG_ERROR("%s: \"node\" is missing or not a string; element skipped%s", where().c_str(),
                  PlaceLine(element, {members.node}).c_str());
        return false;
    }
    NodeClass* nodeClass =
        FindNodeClass(std::string_view(members.node->GetString(), members.node->GetStringLength()));
    if (!nodeClass) {
        LOG_ERROR("%s: \"node\" names no node class: \"%s\"; element skipped%s", where().c_str(),
                  std::string(members.node->GetString(), members.node->GetStringLength()).c_str(),
                  PlaceLine(element, {members.node}).c_str());
        return false;
    }
    // Owned here until the release below, so the return for a malformed payload deletes the node.
    std::unique_ptr<Node> node(nodeClass->Create());

    // Name and position are optional. When one is absent or has the wrong type, the node keeps
    // what Create gave it and still loads.
    if (const rapidjson::Value* name = members.name) {
        if (name->IsString())
            node->SetName(std::string(name->GetString(), name->GetStringLength()));
        else
            LOG_ERROR("%s: \"name\" is not a string; name ignored%s", where().c_str(),
                      PlaceLine(element, {members.name}).c_str());
    }
    if (const rapidjson::Value* positionObject = members.position) {
        if (std::optional<Vec2> position = ReadVec2(*positionObject))
            node->SetPosition(position->x, position->y);
        else
            LOG_ERROR("%s: \"position\" is not an object of numbers x, y; position ignored%s",
                      where().c_str(), PlaceLine(element, {members.position}).c_str());
    }

    PayloadResult payload = DeserializePayload(element, *node);
    if (payload.status == PayloadStatus::Malformed) {
        LOG_ERROR("%s (\"%s\"): %s; element skipped%s", where().c_str(),
                  nodeClass->DisplayName().c_str(), payload.problem.c_str(),
                  KeyPathPlaceLine(element, payload.keyPath).c_str());
        return false;
    }
    // Milder than Malformed: the problem is logged and the node is kept as the payload reader left
    // it.
    if (payload.status == PayloadStatus::Rejected)
        LOG_ERROR("%s (\"%s\"): %s%s", where().c_str(), nodeClass->DisplayName().c_str(),
                  payload.problem.c_str(), KeyPathPlaceLine(element, payload.keyPath).c_str());

    // Placed after the last early return, so document never points at a node that this function
    // then deletes.
    if (node->type == DocumentType && typeid(*node) == typeid(Document))
        document = static_cast<Document*>(node.get());
    // Relies on the entry of a new id being null, so a non-null one means an earlier element had
    // this id. With A and then B both under id 7, A moves to replacedNodes and B takes the table
    // entry, while elementNodes lists both with id 7.
    Node*& entry = nodesById[id];
    if (entry) {
        repeatedIds = true;
        replacedNodes.push_back(entry);
        LOG_WARNING(
            "%s: an earlier element has id %d too; this node takes its place for every "
            "connection and for the slots of both%s",
            where().c_str(), id, PlaceLine(element, {members.id}).c_str());
    }
    // Ownership ends here: the table and elementNodes hold plain pointers, and the loader deletes
    // none of them.
    entry = node.release();
    elementNodes.push_back(DocumentNode{id, entry});
    kept = KeptElement{members.slots, index};
    return true;
}

// An unknown name is remembered too, as null, so repeating it does not ask the registry again.
// Once 64 names are held, any further name goes to the registry each time it occurs.
NodeClass* JSONDeserializer::FindNodeClass(std::string_view displayName) {
    for (const auto& met : classesMet)
        if (met.first == displayName) return met.second;
    NodeClass* found = NodeClassRegistry::Instance().Find(std::string(displayName));
    // Names are few in any real document; a flood of distinct (mostly unknown) ones
    // must not make every lookup a long walk.
    if (classesMet.size() < 64) classesMet.emplace_back(displayName, found);
    return found;
}

PayloadResult JSONDeserializer::DeserializePayload(const rapidjson::Value& element, Node& node) {
    // The exact class decides: a subclass (a time node) takes no "value". Each class
    // with a payload has one type code, so only that code's classes are compared.
    const std::type_info& nodeClass = typeid(node);
    switch (node.type) {
        case FloatType:
            if (nodeClass == typeid(StaticValueNode<FloatType>))
                return DeserializeFloatNode(element,
                                            static_cast<StaticValueNode<FloatType>&>(node));
            if (nodeClass == typeid(FloatSplineNode))
                return DeserializeSplineNode(element, static_cast<FloatSplineNode&>(node));
            break;
        case Vec3Type:
            if (nodeClass == typeid(StaticValueNode<Vec3Type>))
                return DeserializeVec3Node(element, static_cast<StaticValueNode<Vec3Type>&>(node));
            break;
        case Vec4Type:
            if (nodeClass == typeid(StaticValueNode<Vec4Type>))
                return DeserializeVec4Node(element, static_cast<StaticValueNode<Vec4Type>&>(node));
            break;
        case TextureType:
            if (nodeClass == typeid(StaticValueNode<TextureType>))
                return DeserializeTextureNode(element,
                                              static_cast<StaticValueNode<TextureType>&>(node));
            break;
        case MeshType:
            if (nodeClass == typeid(StaticMeshNode))
                return DeserializeStaticMeshNode(element, static_cast<StaticMeshNode&>(node));
            break;
        case StubType:
            if (nodeClass == typeid(StubNode))
                return DeserializeStubNode(element, static_cast<StubNode&>(node));
            break;
        default: break;
    }
    // A class with no payload reader counts as loaded, and payload keys in its element are passed
    // over without a message.
    return PayloadResult::Loaded();
}

// Applies one element's "slots" to its node. It must run after the node pass is complete, since a
// slot may name an id from a later element.
void JSONDeserializer::ConnectSlots(const KeptElement& element, const DocumentNode& made) {
    // If nodes[0] and nodes[2] share id 7, made.node of the first is the replaced node, so the
    // table is asked and both sets of slots go to the node of nodes[2]. Without repeated ids the
    // pointer at hand is right and the lookup is saved.
    Node* node = repeatedIds ? nodesById.at(made.id) : made.node;
    const rapidjson::Value* slots = element.slots;
    // Having no "slots" is no fault: the node's inputs stay as they are.
    if (!slots) return;
    if (!slots->IsObject()) {
        LOG_ERROR("%s: \"slots\" is not an object; slots skipped%s",
                  DescribeElement(element.index, &made.id).c_str(),
                  PlaceLine((*nodeList)[static_cast<rapidjson::SizeType>(element.index)], {slots})
                      .c_str());
        return;
    }
    // Members are applied in document order and a repeated key is applied each time, unlike the
    // element's own members, where the first counts.
    for (auto member = slots->MemberBegin(); member != slots->MemberEnd(); ++member) {
        std::string_view key(member->name.GetString(), member->name.GetStringLength());
        Slot* found = node->FindInput(key);
        // Holds only views and pointers into the parsed tree, so making one for each slot is
        // cheap, but it must not outlive the load.
        const SlotPlace place{element.index, made.id, key, slots, &member->value};
        if (!found) {
            LOG_ERROR("No such slot: %s%s", std::string(key).c_str(), SlotPlaceLine(place).c_str());
            continue;
        }
        ApplySlotDescription(*found, member->value, place);
    }
}

// Chooses the form of the description by the slot's type. The five value types take an object with
// "default" and an optional "id"; other slots take an id or an array of ids.
void JSONDeserializer::ApplySlotDescription(Slot& slot, const rapidjson::Value& description,
                                            const SlotPlace& place) {
    switch (ValueCodec::SlotType(slot)) {
        case StringType: ApplyValueSlotDescription<StringType>(slot, description, place); return;
        case FloatType: ApplyValueSlotDescription<FloatType>(slot, description, place); return;
        case Vec2Type: ApplyValueSlotDescription<Vec2Type>(slot, description, place); return;
        case Vec3Type: ApplyValueSlotDescription<Vec3Type>(slot, description, place); return;
        case Vec4Type: ApplyValueSlotDescription<Vec4Type>(slot, description, place); return;
        default: ConnectReferenceSlot(slot, description, place);
    }
}

// Checks everything before it changes anything: when "default" or "id" is bad, the slot gets
// neither the new default nor the connection, even if the other one is good.
template <int N>
void JSONDeserializer::ApplyValueSlotDescription(Slot& slot, const rapidjson::Value& description,
                                                 const SlotPlace& place) {
    // The cast is unchecked and relies on ApplySlotDescription having chosen N from the slot's own
    // type.
    auto& valueSlot = static_cast<ValueSlot<N>&>(slot);
    if (!description.IsObject()) {
        LOG_ERROR("%s: not an object with \"default\"; slot skipped%s", place.Text().c_str(),
                  SlotPlaceLine(place).c_str());
        return;
    }
    // A missing "default" and one of the wrong form take the same way out. When it is missing, the
    // null makes the message point at the slot's description.
    const rapidjson::Value* defaultValue = FindMember(description, "default");
    std::optional<DocumentValue> value =
        defaultValue ? ValueCodec::Read(*defaultValue, N, ValueForms::Document) : std::nullopt;
    if (!value) {
        LOG_ERROR("%s: \"default\" is missing or not %s; slot skipped%s", place.Text().c_str(),
                  ValueCodec::Expected(N, ValueForms::Document).c_str(),
                  SlotPlaceLine(place, defaultValue).c_str());
        return;
    }
    const rapidjson::Value* id = FindMember(description, "id");
    // Only tests that the id can be read; ConnectValueSlot reads it again. A string slot never
    // uses its "id", so a bad one there is not reported.
    if (N != StringType && id && !NumberToId(*id)) {
        LOG_ERROR("%s: \"id\" is not a number that fits a 32-bit integer; slot skipped%s",
                  place.Text().c_str(), SlotPlaceLine(place, id).c_str());
        return;
    }
    // std::get throws if the variant holds another type, so Read has to return the type that
    // belongs to N.
    valueSlot.SetDefault(std::get<ValueOf<N>>(*value));
    // A string slot takes no connection.
    if (N != StringType) ConnectValueSlot(slot, description, place);
}

// The caller has already reported an unreadable id, so that case passes quietly here. Without an
// "id" the slot just has its default.
void JSONDeserializer::ConnectValueSlot(Slot& slot, const rapidjson::Value& description,
                                        const SlotPlace& place) {
    const rapidjson::Value* idValue = FindMember(description, "id");
    if (!idValue) return;
    if (std::optional<int32_t> id = NumberToId(*idValue)) ConnectToId(slot, *id, *idValue, place);
}

// Takes a lone id such as 5 or an array such as [5, 8]. Ids must be written as integers here,
// tested with IsInt rather than with NumberToId as in value slots.
void JSONDeserializer::ConnectReferenceSlot(Slot& slot, const rapidjson::Value& ids,
                                            const SlotPlace& place) {
    if (ids.IsInt()) {
        ConnectToId(slot, ids.GetInt(), ids, place);
        return;
    }
    // The whole array is checked before the first connection, so [5, "x"] connects nothing, not
    // even 5. An empty array passes and makes no connection.
    bool allIds = ids.IsArray();
    if (allIds)
        for (const rapidjson::Value& id : ids.GetArray()) allIds = allIds && id.IsInt();
    if (!allIds) {
        LOG_ERROR("%s: not a node id or an array of node ids (32-bit integers); slot skipped%s",
                  place.Text().c_str(), SlotPlaceLine(place).c_str());
        return;
    }
    // One allocation for the whole list; a huge list of (maybe refused) ids reserves
    // nothing ahead, so a hostile document cannot make the slot hold more than it uses.
    constexpr rapidjson::SizeType ReservedIdsAtMost = 4096;
    // Sources the slot already has are counted in: with 2 present and 3 ids listed, room for 5 is
    // asked for.
    if (ids.Size() <= ReservedIdsAtMost) slot.ReserveSources(slot.Count() + ids.Size());
    // Connections are made in the order listed. An id that names no node is logged and the ones
    // after it are still tried.
    for (const rapidjson::Value& id : ids.GetArray()) ConnectToId(slot, id.GetInt(), id, place);
}

void JSONDeserializer::ConnectToId(Slot& slot, int32_t id, const rapidjson::Value& idValue,
                                   const SlotPlace& place) {
    // The document's own nodes come first, so an id used both in the text and outside means the
    // node from the text. outside is asked only when the table has none.
    auto found = nodesById.find(id);
    Node* source = found != nodesById.end() ? found->second : nullptr;
    if (!source && outside) source = outside->Find(id);
    if (!source) {
        LOG_ERROR("%s: no node has id %d; not connected%s", place.Text().c_str(), id,
                  SlotPlaceLine(place, &idValue).c_str());
        return;
    }
    // A connection the slot refuses is simply not made.
    slot.Connect(source);
}

std::string_view JSONDeserializer::Text() {
    if (documentText && documentTextLength == 0) documentTextLength = std::strlen(documentText);
    return std::string_view(documentText ? documentText : "", documentTextLength);
}

// Made on first use and kept, so further messages from the same load share it; Locator works the
// same way.
TextLines& JSONDeserializer::Lines() {
    if (!lines) lines = std::make_unique<TextLines>(Text());
    return *lines;
}

DocumentLocator& JSONDeserializer::Locator() {
    if (!locator) locator = std::make_unique<DocumentLocator>(Text());
    return *locator;
}

// Needs only the text and the byte offset, because a failed parse leaves no tree in which to look
// up a path.
std::string JSONDeserializer::ParseErrorLines(size_t offset, const char* reason) {
    return "\n" +
           PlaceLines::Format(documentName, Lines().PositionOf(offset),
                              std::string("error: ") + reason) +
           "\n" + Lines().Quote(offset);
}

// path runs from the root down to the value the message is about; what is the wording placed after
// the position.
std::string JSONDeserializer::RootPlaceLine(const std::vector<const rapidjson::Value*>& path,
                                            const char* what) {
    if (!root) return {};
    return "\n" + PlaceLines::Format(documentName,
                                     Lines().PositionOf(Locator().Locate(path).offset), what);
}

std::string JSONDeserializer::PlaceLine(const rapidjson::Value& element,
                                        std::initializer_list<const rapidjson::Value*> inElement) {
    return PathPlaceLine(element, std::vector<const rapidjson::Value*>(inElement));
}

// Payload readers name the faulty value by a key path; Follow turns that into the chain of values
// that PathPlaceLine expects.
std::string JSONDeserializer::KeyPathPlaceLine(const rapidjson::Value& element,
                                               std::string_view keyPath) {
    return PathPlaceLine(element, DocumentLocator::Follow(element, keyPath));
}

// Finds where the deepest value reached on the path begins in the text, and names it by element
// and key path. Returns an empty string when no load is running, so callers can append the result
// without a check.
std::string JSONDeserializer::PathPlaceLine(const rapidjson::Value& element,
                                            const std::vector<const rapidjson::Value*>& inElement) {
    if (!root || !nodeList) return {};
    std::vector<const rapidjson::Value*> path{root, nodeList, &element};
    path.insert(path.end(), inElement.begin(), inElement.end());
    const DocumentLocator::Found found = Locator().Locate(path);
    // Not an element of this document's list (a payload read on its own).
    if (found.steps < 2) return {};
    // Must come after the check above: the subtraction gives an index only when element lies in
    // the nodeList array.
    const size_t index = static_cast<size_t>(&element - nodeList->Begin());
    const rapidjson::Value* idValue = FindMember(element, "id");
    // The 0 is never shown: DescribeElement gets a null pointer unless the id is an integer.
    const int32_t id = idValue && idValue->IsInt() ? idValue->GetInt() : 0;
    std::string what = DescribeElement(index, idValue && idValue->IsInt() ? &id : nullptr);
    // The first three entries are the root, the list and the element, and steps counts the moves
    // below the root. For root, nodes, element, slots, Colour it is 4, so 2 names are taken from
    // entry 3: "slots.Colour". With 2 steps no name is left and the element alone is described.
    const std::string keyPath = DocumentLocator::KeyPath(path, 3, found.steps - 2);
    if (!keyPath.empty()) what += ", \"" + keyPath + "\"";
    return "\n" + PlaceLines::Format(documentName, Lines().PositionOf(found.offset), what);
}

std::string JSONDeserializer::SlotPlaceLine(const SlotPlace& place,
                                            const rapidjson::Value* inDescription) {
    // Tested before the list is indexed; nodeList is null outside a load.
    if (!nodeList || place.index >= nodeList->Size()) return {};
    const rapidjson::Value& element = (*nodeList)[static_cast<rapidjson::SizeType>(place.index)];
    // A lone id stands for the whole description.
    if (inDescription == place.description) inDescription = nullptr;
    // A null inDescription ends the path at the description, so the line then points at the slot's
    // whole value.
    return PlaceLine(element, {place.slots, place.description, inDescription});
}
