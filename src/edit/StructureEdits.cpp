/*
 * Turns requests to paste, add, remove, connect and disconnect nodes into GraphChange objects, and
 * writes nodes out as a JSON fragment that Paste can read back. Paste, and Add when it is given
 * slots or a payload, rework the JSON first and then share InsertFragment, which loads it through
 * ReadFragment and records the new nodes and their connections in the change. Connect goes through
 * CanConnect, which refuses a connection that would close a cycle. Failures come back as null,
 * nothing or false with a sentence in error, and nodes already loaded are freed.
 */
#include "edit/StructureEdits.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <limits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "document/ValueCodec.h"
#include "edit/DocumentModel.h"
#include "graph/Node.h"
#include "graph/NodeClass.h"
#include "graph/Slot.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {

using rapidjson::Value;

// Gives "?" for a class that is not registered, so a message can still be built. Copy writes this
// name into "outside", and Paste compares it with the class found under the same id.
std::string ClassOf(const Node& node) {
    const NodeClass* nodeClass =
        NodeClassRegistry::Instance().FindByType(std::type_index(typeid(node)));
    return nodeClass ? nodeClass->DisplayName() : "?";
}

// Reads like "node 12 (Stub)", with "?" in place of the id when the model has none for the node.
std::string Describe(const DocumentModel& model, const Node& node) {
    const int32_t* id = model.IdOf(&node);
    return "node " + (id ? std::to_string(*id) : std::string("?")) + " (" + ClassOf(node) + ")";
}

// What a slot of the type takes, or a node of the type gives: "a mesh".
std::string TypeText(int32_t type) {
    switch (type) {
        case FloatType: return "a float";
        case Vec2Type: return "a vec2";
        case Vec3Type: return "a vec3";
        case Vec4Type: return "a vec4";
        case StringType: return "a string";
        case TextureType: return "a texture";
        case StubType: return "a stub";
        case PassType: return "a pass";
        case MaterialType: return "a material";
        case MeshType: return "a mesh";
        case DrawableType: return "a drawable";
        case CameraType: return "a camera";
        case SceneType: return "a scene";
        case GraphType: return "a graph";
        case DocumentType: return "a document";
        case MovieType: return "a movie";
        case ClipType: return "a clip";
        case PropertiesType: return "properties";
        case AnyType: return "any node";
        default: return "a value of type " + std::to_string(type);
    }
}

Node* FindNode(const DocumentModel& model, int32_t id, std::string& error) {
    Node* node = model.Find(id);
    if (!node) error = "No node has the id " + std::to_string(id) + ".";
    return node;
}

Slot* FindSlot(const DocumentModel& model, Node& node, const std::string& name,
               std::string& error) {
    Slot* slot = node.FindInput(name);
    if (!slot) error = Describe(model, node) + " has no input slot \"" + name + "\".";
    return slot;
}

// The path by which from already depends on to (from, ..., to), or empty.
std::vector<const Node*> DependencyPath(const Node& from, const Node& to) {
    // Stays empty when there is no dependency. When from and to are the same node, the search ends
    // at its first step and the path is that one node.
    std::vector<const Node*> path;
    std::unordered_set<const Node*> seen;
    // Depth first through the sources of every input, with the way back kept.
    struct Visit {
        // One node on the way down, with the input slot and the source within it to try next. The
        // search resumes there when a branch below turns out to be a dead end, and the stack read
        // from the bottom up is the path so far.
        const Node* node;
        size_t nextSlot;
        size_t nextSource;
    };
    std::vector<Visit> stack{{&from, 0, 0}};
    // A node is entered once at most, so sources shared by many nodes are not walked again and the
    // search ends.
    seen.insert(&from);
    while (!stack.empty()) {
        // This reference is no longer valid once push_back below grows the stack, so next is
        // worked out completely before anything is pushed.
        Visit& visit = stack.back();
        if (visit.node == &to) {
            for (const Visit& step : stack) path.push_back(step.node);
            return path;
        }
        const Node* next = nullptr;
        while (!next && visit.nextSlot < visit.node->inputs.size()) {
            const Slot& slot = *visit.node->inputs[visit.nextSlot];
            const Node* candidate = nullptr;
            if (slot.IsMulti()) {
                // A multi slot is left only after nextSource has reached its count, so each source
                // gets its turn; the index then starts at 0 for the next slot. A single slot is
                // passed after one look, and one on its default has no connection to follow.
                if (visit.nextSource < slot.Count())
                    candidate = slot.RawSources()[visit.nextSource++];
                else ++visit.nextSlot, visit.nextSource = 0;
            } else {
                if (!slot.UsesDefault()) candidate = slot.RawSource();
                ++visit.nextSlot;
            }
            if (candidate && seen.insert(candidate).second) next = candidate;
        }
        if (next) stack.push_back({next, 0, 0});
        else stack.pop_back();
    }
    return path;
}

// Runs the cheap tests of the slot first and the walk through the graph last. The first test that
// fails writes error.
bool CheckConnection(const DocumentModel& model, Node& from, Node& to, Slot& slot,
                     std::string& error) {
    if (!slot.Accepts(from.type)) {
        error = "slot \"" + slot.Name() + "\" of " + Describe(model, to) + " takes " +
                TypeText(slot.GetType()) + "; " + Describe(model, from) + " gives " +
                TypeText(from.type);
        return false;
    }
    // A string slot is refused even though Accepts let the type through.
    if (ValueCodec::SlotType(slot) == StringType) {
        error = "slot \"" + slot.Name() + "\" of " + Describe(model, to) + " takes no connection";
        return false;
    }
    // A multi slot holds a node once. A single slot is not tested, because Connect cuts its
    // present source before linking the new one.
    if (slot.IsMulti() && slot.IndexOf(&from) < slot.Count()) {
        error = Describe(model, from) + " is already a source of slot \"" + slot.Name() + "\" of " +
                Describe(model, to);
        return false;
    }
    // Connecting from to to closes a cycle when from already depends on to. If 3 takes from 2 and
    // 2 takes from 1, connecting 3 to 1 finds the path 3, 2, 1 and reports "1 → 3 → 2 → 1". A node
    // connected to itself, say 5, reports "5 → 5".
    const std::vector<const Node*> path = DependencyPath(from, to);
    if (&from == &to || !path.empty()) {
        auto idText = [&model](const Node* node) {
            const int32_t* id = model.IdOf(node);
            return id ? std::to_string(*id) : std::string("?");
        };
        std::string chain = idText(&to);
        for (const Node* node : path) chain += " \u2192 " + idText(node);
        if (path.empty()) chain += " \u2192 " + idText(&to);
        error = "node " + idText(&to) + " would depend on itself: " + chain;
        return false;
    }
    return true;
}

// Collects the Error lines logged meanwhile (a payload refused, a slot skipped), without their source prefix and
// without the lines that point into the text.
class ErrorCapture {
public:
    // Listens from construction to destruction, so its scope should enclose just the load whose
    // errors are wanted. The logger is given this object's address, which is why it cannot be
    // copied.
    ErrorCapture() { Logger::Instance().AddListener(this, Record); }
    ~ErrorCapture() { Logger::Instance().RemoveListener(this, Record); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;
    std::vector<std::string> errors;

private:
    static void Record(void* target, const LogRecord& record) {
        // Lower levels are ignored. Of an error such as "[source]: bad value" with a second line
        // showing the text, "bad value" is kept; a record without "]: " keeps its first line
        // whole.
        if (record.level != Error) return;
        std::string text = System::ToNarrow(record.text);
        const size_t prefix = text.find("]: ");
        if (prefix != std::string::npos) text.erase(0, prefix + 3);
        const size_t lineEnd = text.find('\n');
        if (lineEnd != std::string::npos) text.erase(lineEnd);
        static_cast<ErrorCapture*>(target)->errors.push_back(text);
    }
};

std::string Write(const Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Reads the fragment text into new nodes with the document's nodes as the
// outside, and puts them in, their connections recorded in the change.
std::unique_ptr<GraphChange> InsertFragment(DocumentModel& model, const std::string& text,
                                            const std::string& description,
                                            std::vector<DocumentNode>& made, std::string& error) {
    // On failure ReadFragment has already freed what it made, so there is nothing to clean up
    // here.
    if (!StructureEdits::ReadFragment(model, text, made, error)) return nullptr;
    // Checked on the loaded nodes rather than on the JSON, so it covers both Paste and Add. One
    // such node refuses the whole fragment.
    for (const DocumentNode& entry : made)
        if (entry.node->type == DocumentType) {
            FreeDocumentNodes(made);
            error = "A fragment cannot hold a \"Document\" node: a document has one.";
            return nullptr;
        }
    // The loader connected the new nodes' inputs: those connections are cut and
    // made again through the change, so that undo and redo know them.
    struct Input {
        Slot* slot;
        Node* source;
    };
    std::vector<Input> inputs;
    for (const DocumentNode& entry : made)
        for (Slot* slot : entry.node->inputs) {
            if (slot->IsMulti()) {
                // The sources are noted before DisconnectAll empties the slot; afterwards there
                // would be nothing left to link again.
                for (Node* source : slot->RawSources()) inputs.push_back({slot, source});
                slot->DisconnectAll(true);
            } else if (Node* source = slot->RawSource(); source && !slot->UsesDefault()) {
                inputs.push_back({slot, source});
                slot->Disconnect(source);
            }
        }
    auto change = std::make_unique<GraphChange>(model, description);
    // All new nodes go in before the first link, since a node may take from one that comes later
    // in the fragment. Each is appended, as the size is read again for every call.
    for (const DocumentNode& entry : made) change->Insert(entry, model.Size());
    // The largest index stands for the end of a multi slot. Sources were noted in order, so a slot
    // that held A, B is filled with A and then B again.
    for (const Input& input : inputs)
        change->Link(*input.slot, *input.source, std::numeric_limits<size_t>::max());
    return change;
}

// The input slots each class has in this production (a material's follow its
// stubs): a fragment from another production may name slots this one lacks,
// and those settings are left out rather than refused.
class SlotsOfClasses {
public:
    // The prototypes are never put into the document, so they are freed here. Their id of 0 is
    // only filler for DocumentNode.
    ~SlotsOfClasses() {
        std::vector<DocumentNode> made;
        for (auto& [name, node] : prototypes)
            if (node) made.push_back({0, node});
        FreeDocumentNodes(made);
    }
    void DropUnknownSlots(Value& element) {
        auto kind = element.FindMember("node");
        // Needs "slots" to be present, since RapidJSON's operator[] expects an existing member;
        // Paste checks that before calling.
        Value& slots = element["slots"];
        if (kind == element.MemberEnd() || !kind->value.IsString() || !slots.IsObject()) return;
        // A reference into the map, so a node created below is kept and serves later elements of
        // the same class. A class the registry does not know leaves null here and its slots
        // untouched.
        Node*& prototype = prototypes[kind->value.GetString()];
        if (!prototype)
            if (NodeClass* nodeClass = NodeClassRegistry::Instance().Find(kind->value.GetString()))
                prototype = nodeClass->Create();
        if (!prototype) return;
        // EraseMember returns the member after the erased one, so the iterator is moved on only
        // when a slot is kept.
        for (auto member = slots.MemberBegin(); member != slots.MemberEnd();) {
            if (prototype->FindInput(
                    std::string_view(member->name.GetString(), member->name.GetStringLength())))
                ++member;
            else member = slots.EraseMember(member);
        }
    }

private:
    std::unordered_map<std::string, Node*> prototypes;
};

// An element's editor position, (0, 0) when it has none a document could hold.
Vec2 PositionOf(const Value& element) {
    auto position = element.FindMember("position");
    if (position == element.MemberEnd() || !position->value.IsObject()) return Vec2(0, 0);
    const Value& place = position->value;
    if (!place.HasMember("x") || !place["x"].IsNumber() || !place.HasMember("y") ||
        !place["y"].IsNumber())
        return Vec2(0, 0);
    return Vec2(place["x"].GetFloat(), place["y"].GetFloat());
}

// Each id a slot description names, rewritten by remap; an id remap drops
// (returns nothing for) is taken out, as the loader would find no node.
template <typename Remap>
void RemapSlotIds(Value& slots, Remap remap, rapidjson::Document::AllocatorType& allocator) {
    if (!slots.IsObject()) return;
    for (auto member = slots.MemberBegin(); member != slots.MemberEnd(); ++member) {
        Value& description = member->value;
        // A bare integer is a node id, so it is rewritten. Other numbers, strings and the like
        // match none of the branches and stay as they are.
        if (description.IsInt()) {
            std::optional<int32_t> id = remap(description.GetInt());
            if (id) description.SetInt(*id);
            else description.SetArray();  // no connection
        } else if (description.IsArray()) {
            // Rebuilt rather than edited in place, so dropped ids leave no gap and the order
            // stays. If 3 maps to 12 and 4 is dropped, [3, 4] becomes [12]. Items that are not
            // integers are carried over unchanged.
            Value kept(rapidjson::kArrayType);
            for (Value& item : description.GetArray()) {
                if (!item.IsInt()) {
                    kept.PushBack(item, allocator);
                    continue;
                }
                if (std::optional<int32_t> id = remap(item.GetInt())) kept.PushBack(*id, allocator);
            }
            description = kept;
        } else if (description.IsObject()) {
            // Only the "id" member is rewritten or removed; the other members of the description
            // survive a dropped connection.
            auto id = description.FindMember("id");
            if (id == description.MemberEnd() || !id->value.IsInt()) continue;
            if (std::optional<int32_t> mapped = remap(id->value.GetInt()))
                id->value.SetInt(*mapped);
            else description.RemoveMember(id);
        }
    }
}

}  // namespace

namespace StructureEdits {

bool ReadFragment(const DocumentModel& model, const std::string& text,
                  std::vector<DocumentNode>& made, std::string& error) {
    // Has to exist before the load starts, because the errors it collects are the only sign of
    // failure used here.
    ErrorCapture capture;
    LoadFragmentNodes(text.c_str(), made, model, "fragment");
    // One error refuses the whole fragment, even when most of its nodes were read. The first
    // message is reported, as later ones may just follow from it.
    if (capture.errors.empty()) return true;
    FreeDocumentNodes(made);
    error = capture.errors.front();
    if (!error.empty() && error.back() != '.') error += '.';
    return false;
}

std::unique_ptr<GraphChange> Paste(DocumentModel& model, const std::string& text,
                                   std::optional<Vec2> at, std::optional<Vec2> offset, IdMap& ids,
                                   std::string& error) {
    rapidjson::Document fragment;
    fragment.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (fragment.HasParseError()) {
        error = "The fragment is not JSON.";
        return nullptr;
    }
    if (!fragment.IsObject() || !fragment.HasMember("nodes") || !fragment["nodes"].IsArray() ||
        fragment["nodes"].Empty()) {
        error = "The fragment holds no \"nodes\".";
        return nullptr;
    }
    auto& allocator = fragment.GetAllocator();
    Value& nodes = fragment["nodes"];
    // Fresh ids, in the fragment's order.
    std::unordered_map<int32_t, int32_t> fresh;
    // Wider than an id, so counting past the largest one does not overflow. 2147483647 can still
    // be given out; the next element then finds 2147483648 and is refused.
    int64_t next = model.NextId();
    ids.clear();
    // Starts at the largest float so that the first element sets both coordinates. x and y are
    // taken separately, so the corner need not be the place of any one node. An element without a
    // usable position counts as (0, 0).
    Vec2 topLeft(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    for (rapidjson::SizeType i = 0; i < nodes.Size(); ++i) {
        Value& element = nodes[i];
        if (!element.IsObject() || !element.HasMember("id") || !element["id"].IsInt()) {
            error = "Element " + std::to_string(i) +
                    " of the fragment has no \"id\" that fits a 32-bit integer.";
            return nullptr;
        }
        if (next > std::numeric_limits<int32_t>::max()) {
            error = "The document has no free ids left.";
            return nullptr;
        }
        const int32_t id = static_cast<int32_t>(next++);
        // The map must be complete before any slot is rewritten, because an element may name one
        // that follows it. That is why numbering and rewriting are two separate passes.
        fresh[element["id"].GetInt()] = id;
        ids.emplace_back(element["id"].GetInt(), id);
        const Vec2 place = PositionOf(element);
        topLeft = Vec2(std::min(topLeft.x, place.x), std::min(topLeft.y, place.y));
    }
    // The classes of the nodes outside the fragment that it connects to.
    std::unordered_map<int32_t, std::string> outsideClasses;
    auto outside = fragment.FindMember("outside");
    if (outside != fragment.MemberEnd() && outside->value.IsArray())
        for (const Value& item : outside->value.GetArray())
            if (item.IsObject() && item.HasMember("id") && item["id"].IsInt() &&
                item.HasMember("node") && item["node"].IsString())
                outsideClasses[item["id"].GetInt()] = item["node"].GetString();
    // An id inside the fragment wins over a node of the document that has the same number.
    // Otherwise the document's node is used if it exists and its class agrees with "outside": when
    // 7 was a "Stub" where it was copied and is a "Texture" here, the connection is dropped. An id
    // that "outside" does not list is taken on its number alone.
    auto remap = [&](int32_t id) -> std::optional<int32_t> {
        if (auto found = fresh.find(id); found != fresh.end()) return found->second;
        Node* node = model.Find(id);
        if (!node) return std::nullopt;
        auto named = outsideClasses.find(id);
        if (named != outsideClasses.end() && named->second != ClassOf(*node)) return std::nullopt;
        return id;
    };
    Vec2 shift(0, 0);
    // Moves the group as a whole. Places (100, 40) and (300, 20) have the corner (100, 20); with
    // at (500, 500) the shift is (400, 480), giving (500, 520) and (700, 500). An offset is added
    // on top, or is the whole shift without at.
    if (at) shift = Vec2(at->x - topLeft.x, at->y - topLeft.y);
    if (offset) shift = Vec2(shift.x + offset->x, shift.y + offset->y);
    SlotsOfClasses here;
    for (Value& element : nodes.GetArray()) {
        element["id"].SetInt(fresh[element["id"].GetInt()]);
        if (element.HasMember("slots")) {
            // Slots this document's class lacks are dropped before the load, since a slot the
            // loader skips would be logged as an error and refuse the whole paste.
            RemapSlotIds(element["slots"], remap, allocator);
            here.DropUnknownSlots(element);
        }
        // Without a shift the element is left as it is, so one that had no position gets none
        // written.
        if (shift.x == 0 && shift.y == 0) continue;
        auto position = element.FindMember("position");
        const Vec2 place = PositionOf(element);
        Value moved(rapidjson::kObjectType);
        moved.AddMember("x", static_cast<double>(place.x + shift.x), allocator);
        moved.AddMember("y", static_cast<double>(place.y + shift.y), allocator);
        if (position != element.MemberEnd()) position->value = moved;
        else element.AddMember("position", moved, allocator);
    }
    // Only the nodes go on to the loader; "outside" has done its work in remap.
    Value list(rapidjson::kObjectType);
    list.AddMember("nodes", nodes, allocator);
    std::vector<DocumentNode> made;
    return InsertFragment(
        model, Write(list),
        "pasted " + std::to_string(ids.size()) + (ids.size() == 1 ? " node" : " nodes"), made,
        error);
}

std::unique_ptr<GraphChange> Add(DocumentModel& model, const std::string& className,
                                 const std::string& elementText, std::optional<int32_t> id,
                                 int32_t& madeId, std::string& error) {
    NodeClass* nodeClass = NodeClassRegistry::Instance().Find(className);
    if (!nodeClass) {
        error = "No node class is called \"" + className + "\".";
        return nullptr;
    }
    if (className == "Document") {
        error = "A \"Document\" node cannot be added: a document has one.";
        return nullptr;
    }
    // Only a given id can be taken already; without one, NextId supplies it.
    if (id && model.Find(*id)) {
        error = "The id " + std::to_string(*id) + " is taken.";
        return nullptr;
    }
    madeId = id ? *id : model.NextId();
    rapidjson::Document element;
    // Empty text means no settings at all, which leads to the short way below.
    element.Parse(elementText.empty() ? "{}" : elementText.c_str());
    if (element.HasParseError() || !element.IsObject()) {
        error = "\"element\" must be an object of a document element's members.";
        return nullptr;
    }
    const std::string description = "added " + className + " node " + std::to_string(madeId);
    bool onlyPlace = true;  // no payload and no slots to read
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
        const std::string key(member->name.GetString(), member->name.GetStringLength());
        // "node" and "id" do not count as something to read, because the class and the id come
        // from the arguments and both ways ignore these members.
        onlyPlace =
            onlyPlace && (key == "name" || key == "position" || key == "node" || key == "id");
    }
    auto name = element.FindMember("name");
    auto position = element.FindMember("position");
    // A name or position of the wrong kind takes the long way, where the loader judges it; the
    // short way calls GetString and GetFloat without further checks.
    const bool nameRead = name == element.MemberEnd() || name->value.IsString();
    const bool positionRead = position == element.MemberEnd() ||
                              (position->value.IsObject() && position->value.HasMember("x") &&
                               position->value["x"].IsNumber() && position->value.HasMember("y") &&
                               position->value["y"].IsNumber());
    if (onlyPlace && nameRead && positionRead) {
        // Nothing to read: a node of the class as it comes, named and placed.
        Node* node = nodeClass->Create();
        if (name != element.MemberEnd()) node->SetName(name->value.GetString());
        if (position != element.MemberEnd())
            node->SetPosition(position->value["x"].GetFloat(), position->value["y"].GetFloat());
        auto change = std::make_unique<GraphChange>(model, description);
        change->Insert(DocumentNode{madeId, node}, model.Size());
        return change;
    }
    // The element over a new node's own, so that the payload a class needs is there.
    Node* prototype = nodeClass->Create();
    const std::string base = SaveElement(DocumentNode{madeId, prototype}, model);
    std::vector<DocumentNode> lone{{madeId, prototype}};
    FreeDocumentNodes(lone);
    rapidjson::Document full;
    full.Parse(base.c_str());
    auto& allocator = full.GetAllocator();
    for (auto member = element.MemberBegin(); member != element.MemberEnd(); ++member) {
        const std::string key(member->name.GetString(), member->name.GetStringLength());
        if (key == "node" || key == "id") continue;
        // Removed first because AddMember does not replace and would leave two members of one
        // name. Members are replaced whole: given "slots" take the place of all the prototype's
        // slots rather than being merged with them.
        full.RemoveMember(key.c_str());
        // Name and value are copied into the allocator of full, since element keeps its own
        // memory.
        full.AddMember(Value(key.c_str(), allocator), Value(member->value, allocator), allocator);
    }
    Value nodes(rapidjson::kArrayType);
    nodes.PushBack(full, allocator);
    Value fragment(rapidjson::kObjectType);
    fragment.AddMember("nodes", nodes, allocator);
    std::vector<DocumentNode> made;
    return InsertFragment(model, Write(fragment), description, made, error);
}

std::unique_ptr<GraphChange> Remove(DocumentModel& model, const std::vector<int32_t>& ids,
                                    std::vector<std::pair<int32_t, std::string>>& disconnected,
                                    std::string& error) {
    if (ids.empty()) {
        error = "\"ids\" names no node.";
        return nullptr;
    }
    std::vector<Node*> nodes;
    std::unordered_set<const Node*> going;
    // All ids are checked before anything is cut, so an unknown id or the "Document" node refuses
    // the request with the graph untouched. A node named twice is taken once.
    for (int32_t id : ids) {
        Node* node = FindNode(model, id, error);
        if (!node) return nullptr;
        if (node->type == DocumentType) {
            error = "The \"Document\" node cannot be removed.";
            return nullptr;
        }
        if (going.insert(node).second) nodes.push_back(node);
    }
    auto change = std::make_unique<GraphChange>(
        model, "removed " + (ids.size() == 1 ? ("node " + std::to_string(ids.front()))
                                             : std::to_string(nodes.size()) + " nodes"));
    // Collects the slots the cuts affected. Those of nodes that are leaving too are of no interest
    // to the caller, so only slots of remaining nodes are reported.
    std::vector<Slot*> cut;
    for (Node* node : nodes) change->Isolate(*node, &cut);
    for (Slot* slot : cut) {
        if (going.count(slot->Owner())) continue;
        const int32_t* owner = model.IdOf(slot->Owner());
        if (!owner) continue;
        // A multi slot that lost several sources is listed once. Entries the caller already had in
        // disconnected are kept.
        const std::pair<int32_t, std::string> entry(*owner, slot->Name());
        if (std::find(disconnected.begin(), disconnected.end(), entry) == disconnected.end())
            disconnected.push_back(entry);
    }
    for (Node* node : nodes) {
        const int32_t* id = model.IdOf(node);
        // Looked up anew for each node, because taking one out moves the places of those behind
        // it. The place counts only if this very node stands there; otherwise the list is searched
        // by pointer.
        const size_t place = id ? model.PlaceOf(*id) : DocumentModel::NoPlace;
        if (place != DocumentModel::NoPlace && model.Nodes()[place].node == node)
            change->Take(place);
        else
            for (size_t at = 0; at < model.Size(); ++at)
                if (model.Nodes()[at].node == node) {
                    // The loop must end here, as the list it walks has just changed.
                    change->Take(at);
                    break;
                }
    }
    return change;
}

bool CanConnect(const DocumentModel& model, int32_t fromId, int32_t toId, const std::string& name,
                std::string& error) {
    // Each lookup runs only if the one before it succeeded, so error describes the first thing
    // that was missing and nothing null is dereferenced.
    Node* from = FindNode(model, fromId, error);
    Node* to = from ? FindNode(model, toId, error) : nullptr;
    Slot* slot = to ? FindSlot(model, *to, name, error) : nullptr;
    return slot && CheckConnection(model, *from, *to, *slot, error);
}

std::unique_ptr<GraphChange> Connect(DocumentModel& model, int32_t fromId, int32_t toId,
                                     const std::string& name, std::optional<size_t> index,
                                     std::string& error) {
    if (!CanConnect(model, fromId, toId, name, error)) return nullptr;
    // CanConnect has just found both nodes and the slot by these same arguments, so none of the
    // three can be null.
    Node& from = *model.Find(fromId);
    Node& to = *model.Find(toId);
    Slot& slot = *to.FindInput(name);
    if (index && !slot.IsMulti()) {
        error = "\"index\" places a source in a multi slot; slot \"" + name + "\" of " +
                Describe(model, to) + " takes one.";
        return nullptr;
    }
    // The count itself is allowed and means the end: a slot with 2 sources takes 0, 1 or 2.
    if (index && *index > slot.Count()) {
        error = "\"index\" must be from 0 to " + std::to_string(slot.Count()) + ".";
        return nullptr;
    }
    auto change = std::make_unique<GraphChange>(model, "connected node " + std::to_string(fromId) +
                                                           " to node " + std::to_string(toId) +
                                                           " \"" + name + "\"");
    // A single slot holds one source, so the old one is cut first, as part of the same change; one
    // undo then brings it back. A slot on its default has nothing to cut.
    if (!slot.IsMulti())
        if (Node* old = slot.RawSource(); old && !slot.UsesDefault()) change->Unlink(slot, *old);
    if (!change->Link(slot, from, index ? *index : std::numeric_limits<size_t>::max())) {
        // The old source may already be cut at this point, so the change is undone before it is
        // thrown away.
        change->Revert();
        error = "slot \"" + name + "\" of " + Describe(model, to) + " refused " +
                Describe(model, from) + ".";
        return nullptr;
    }
    return change;
}

std::unique_ptr<GraphChange> Disconnect(DocumentModel& model, int32_t toId, const std::string& name,
                                        std::optional<int32_t> fromId, std::string& error) {
    Node* to = FindNode(model, toId, error);
    Slot* slot = to ? FindSlot(model, *to, name, error) : nullptr;
    if (!slot) return nullptr;
    Node* source = nullptr;
    if (slot->IsMulti()) {
        // With many sources the slot alone does not say which connection is meant, so "from" is
        // required here, while for a single slot it is optional.
        if (!fromId) {
            error = "\"from\" must name the source to cut from slot \"" + name + "\" of " +
                    Describe(model, *to) + ", which takes many.";
            return nullptr;
        }
        source = FindNode(model, *fromId, error);
        if (!source) return nullptr;
        if (slot->IndexOf(source) >= slot->Count()) {
            error = Describe(model, *source) + " is not a source of slot \"" + name + "\" of " +
                    Describe(model, *to) + ".";
            return nullptr;
        }
    } else {
        // A slot on its default counts as not connected, whatever RawSource would give.
        source = slot->UsesDefault() ? nullptr : slot->RawSource();
        // A "from" that is given must be the actual source, which guards against cutting a
        // connection the caller did not mean. The message names that node only when the slot is
        // connected to another one.
        if (!source || (fromId && model.Find(*fromId) != source)) {
            error = "Slot \"" + name + "\" of " + Describe(model, *to) + " is not connected" +
                    (fromId && source ? " to node " + std::to_string(*fromId) : "") + ".";
            return nullptr;
        }
    }
    auto change = std::make_unique<GraphChange>(
        model, "disconnected node " + std::to_string(toId) + " \"" + name + "\"");
    change->Unlink(*slot, *source);
    return change;
}

std::optional<std::string> Copy(const DocumentModel& model, const std::vector<int32_t>& ids,
                                std::string& error) {
    if (ids.empty()) {
        error = "\"ids\" names no node.";
        return std::nullopt;
    }
    rapidjson::Document fragment(rapidjson::kObjectType);
    auto& allocator = fragment.GetAllocator();
    Value nodes(rapidjson::kArrayType);
    Value outside(rapidjson::kArrayType);
    std::unordered_set<const Node*> copied;
    std::vector<const Node*> order;
    for (int32_t id : ids) {
        Node* node = FindNode(model, id, error);
        if (!node) return std::nullopt;
        // Nodes are written in the order asked for, each once, and copied is complete before the
        // slots are looked at. Otherwise a source named later in ids would be listed as outside.
        if (copied.insert(node).second) order.push_back(node);
    }
    std::unordered_set<const Node*> listedOutside;
    for (const Node* node : order) {
        const int32_t id = *model.IdOf(node);
        const std::string text = SaveElement(DocumentNode{id, const_cast<Node*>(node)}, model);
        // A node that saves to no text is left out of the fragment rather than failing the copy.
        if (text.empty()) continue;
        rapidjson::Document element(&allocator);
        element.Parse(text.c_str());
        nodes.PushBack(Value(element, allocator), allocator);
        for (const Slot* slot : node->inputs) {
            std::vector<Node*> sources = slot->RawSources();
            // The one source of a single slot is added by hand; a default is not a connection and
            // is left out.
            if (!slot->IsMulti() && slot->RawSource() && !slot->UsesDefault())
                sources.push_back(slot->RawSource());
            for (const Node* source : sources) {
                const int32_t* sourceId = model.IdOf(source);
                // Skips sources without an id, those copied along, and those listed before.
                // Copying node 3, which takes from 7 in two slots, gives one entry with id 7 and
                // its class, which Paste uses to tell whether 7 is still a node of that class.
                if (!sourceId || copied.count(source) || !listedOutside.insert(source).second)
                    continue;
                Value item(rapidjson::kObjectType);
                item.AddMember("id", *sourceId, allocator);
                item.AddMember("node", Value(ClassOf(*source).c_str(), allocator), allocator);
                outside.PushBack(item, allocator);
            }
        }
    }
    // Both members are written even when "outside" is empty. The ids in the nodes are still those
    // of this document; Paste gives out new ones.
    fragment.AddMember("nodes", nodes, allocator);
    fragment.AddMember("outside", outside, allocator);
    return Write(fragment);
}

}  // namespace StructureEdits
