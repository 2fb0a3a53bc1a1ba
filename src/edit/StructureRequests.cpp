/*
 * Turns document editing requests into edits and JSON answers. A handler reads its arguments from
 * the exchange and returns false when one is missing or malformed, before an edit is made.
 * StructureEdits hands back changes that are already applied, so these go to the history's Keep,
 * as an import does, while renames, moves and payload replacements go to its Apply. The answer is
 * added only after the history has the change, and holds the element, a map of old to new ids, or
 * what was removed and cut. Copy only reads the model and leaves the history alone.
 */
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <limits>

#include "edit/ControlHandlers.h"
#include "edit/EditSession.h"
#include "edit/ImportEdit.h"
#include "edit/PayloadEdit.h"
#include "edit/NodeEdits.h"
#include "edit/StructureEdits.h"

namespace {

using rapidjson::Value;

// Writes the value as JSON text, because the edits take elements as text rather than as parsed
// values.
std::string Text(const Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The list of node ids in the member name, or nothing with a sentence.
std::optional<std::vector<int32_t>> Ids(ControlExchange& exchange, const char* name) {
    const Value* member = exchange.Find(name);
    if (!member) return std::nullopt;
    std::vector<int32_t> ids;
    // An empty array fails here, so a caller that gets a list can count on at least one id.
    // Duplicates are kept as given.
    bool whole = member->IsArray() && !member->Empty();
    if (whole)
        for (const Value& id : member->GetArray()) {
            // Once one entry fails, whole stays false and nothing more is collected: [3, 2.5, 7]
            // stops at 3 and is refused as a whole. IsInt also refuses 2147483648, which does not
            // fit int32_t.
            whole = whole && id.IsInt();
            if (whole) ids.push_back(id.GetInt());
        }
    if (!whole) {
        exchange.Fail(ControlExchange::Quoted(name) +
                      " must be a non-empty array of whole numbers that fit a 32-bit integer.");
        return std::nullopt;
    }
    return ids;
}

// Keeps change as one step and answers with the element of id.
bool Keep(ControlRequest& request, std::unique_ptr<Edit> change, int32_t id,
          const std::string& error) {
    // A null change means the edit was refused and error says why. error is a reference, so it
    // shows what the edit wrote even when the edit was made in the same call's arguments.
    if (!change) return request.exchange.Fail(error);
    request.session.History().Keep(std::move(change));
    return DocumentRequests::AddElement(request, id);
}

// Answers with an object from old id to new id. JSON member names are strings, so the pair 12, 31
// becomes "12": 31. The name is copied into the exchange's allocator because the to_string
// temporary ends with the statement.
bool AddIdMap(ControlRequest& request, const StructureEdits::IdMap& ids) {
    ControlExchange& exchange = request.exchange;
    Value map(rapidjson::kObjectType);
    for (const auto& [from, to] : ids)
        map.AddMember(Value(std::to_string(from).c_str(), exchange.allocator), Value(to),
                      exchange.allocator);
    exchange.Add("ids", std::move(map));
    return true;
}

// Shared end of Paste and Duplicate: pastes the text, keeps the result as one step and answers
// with the new ids. On a refusal nothing reaches the history.
bool PasteText(ControlRequest& request, const std::string& text, std::optional<Vec2> at,
               std::optional<Vec2> offset) {
    StructureEdits::IdMap ids;
    std::string error;
    std::unique_ptr<GraphChange> change =
        StructureEdits::Paste(request.session.Model(), text, at, offset, ids, error);
    if (!change) return request.exchange.Fail(error);
    request.session.History().Keep(std::move(change));
    return AddIdMap(request, ids);
}

}  // namespace

namespace StructureRequests {

// Builds one element from the optional "element" object and the separate "name" and "position"
// members, then passes it on as text. Without any of them the text is an empty object.
bool Add(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    std::string className;
    if (!exchange.String("node", className)) return false;
    // Stays empty when the request names no id, which is different from asking for id 0.
    std::optional<int32_t> id;
    if (exchange.Has("id")) {
        int32_t wanted = 0;
        if (!exchange.Id("id", wanted)) return false;
        id = wanted;
    }
    rapidjson::Document element(rapidjson::kObjectType);
    auto& allocator = element.GetAllocator();
    if (exchange.Has("element")) {
        const Value& given = exchange.request["element"];
        if (!given.IsObject())
            return exchange.Fail("\"element\" must be an object of a document element's members.");
        // A deep copy into the local document's own allocator, so the members replaced below do
        // not alter the request.
        element.CopyFrom(given, allocator);
    }
    // The separate members win over those inside "element": an element named "A" with "name": "B"
    // yields a node named "B".
    for (const char* member : {"name", "position"}) {
        if (!exchange.Has(member)) continue;
        const Value& given = exchange.request[member];
        if (std::string(member) == "name" && !given.IsString())
            return exchange.Fail("\"name\" must be a string.");
        // IsObject must come first, since HasMember may only be called on an object. {"x": 1} is
        // refused for want of y.
        if (std::string(member) == "position" &&
            !(given.IsObject() && given.HasMember("x") && given["x"].IsNumber() &&
              given.HasMember("y") && given["y"].IsNumber()))
            return exchange.Fail("\"position\" must be an object of numbers x, y.");
        // AddMember does not look for an existing member of the same name, so without this removal
        // the element would carry two.
        element.RemoveMember(member);
        element.AddMember(Value(member, allocator), Value(given, allocator), allocator);
    }
    int32_t madeId = 0;
    std::string error;
    // This must be a statement of its own: Keep takes the id by value, so madeId has to be filled
    // before Keep's arguments are evaluated.
    std::unique_ptr<GraphChange> change =
        StructureEdits::Add(request.session.Model(), className, Text(element), id, madeId, error);
    return Keep(request, std::move(change), madeId, error);
}

// Answers with the ids as requested and with the slots of remaining nodes that lost a source, so a
// client can update its view without reading the whole document again.
bool Remove(ControlRequest& request) {
    std::optional<std::vector<int32_t>> ids = Ids(request.exchange, "ids");
    if (!ids) return false;
    std::vector<std::pair<int32_t, std::string>> disconnected;
    std::string error;
    std::unique_ptr<GraphChange> change =
        StructureEdits::Remove(request.session.Model(), *ids, disconnected, error);
    if (!change) return request.exchange.Fail(error);
    request.session.History().Keep(std::move(change));
    ControlExchange& exchange = request.exchange;
    Value removed(rapidjson::kArrayType);
    for (int32_t id : *ids) removed.PushBack(id, exchange.allocator);
    exchange.Add("removed", std::move(removed));
    Value cut(rapidjson::kArrayType);
    // A node appears once for each entry reported for it, so an id can repeat with different
    // slots. The slot names are copied because disconnected is gone when the handler returns.
    for (const auto& [id, slot] : disconnected) {
        Value item(rapidjson::kObjectType);
        item.AddMember("id", id, exchange.allocator);
        item.AddMember("slot", Value(slot.c_str(), exchange.allocator), exchange.allocator);
        cut.PushBack(item, exchange.allocator);
    }
    exchange.Add("disconnected", std::move(cut));
    return true;
}

// Answers with the element of the receiving node, since the connection is held by its input slot.
bool Connect(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    int32_t from = 0, to = 0;
    std::string slot;
    if (!exchange.Id("from", from) || !exchange.Id("to", to) || !exchange.String("slot", slot))
        return false;
    std::optional<size_t> index;
    if (exchange.Has("index")) {
        const Value& given = exchange.request["index"];
        // IsUint refuses -1 and 1.5. Whether the index fits the slot's present sources is left to
        // StructureEdits::Connect.
        if (!given.IsUint()) return exchange.Fail("\"index\" must be a whole number from 0.");
        index = given.GetUint();
    }
    std::string error;
    // The edit can be made inside the argument list because the id to answer with, to, is known
    // beforehand, unlike in Add.
    return Keep(request,
                StructureEdits::Connect(request.session.Model(), from, to, slot, index, error), to,
                error);
}

bool Disconnect(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    int32_t to = 0;
    std::string slot;
    if (!exchange.Id("to", to) || !exchange.String("slot", slot)) return false;
    // Left empty when not given, so StructureEdits::Disconnect can decide whether the slot needs
    // its source named.
    std::optional<int32_t> from;
    if (exchange.Has("from")) {
        int32_t source = 0;
        if (!exchange.Id("from", source)) return false;
        from = source;
    }
    std::string error;
    return Keep(request, StructureEdits::Disconnect(request.session.Model(), to, slot, from, error),
                to, error);
}

bool Rename(ControlRequest& request) {
    int32_t id = 0;
    std::string name, error;
    if (!request.exchange.Id("id", id) || !request.exchange.String("name", name)) return false;
    std::unique_ptr<Edit> edit = NodeEdits::Rename(request.session.Model(), id, name, error);
    if (!edit) return request.exchange.Fail(error);
    // Apply rather than Keep: Keep is for changes that are already in the model, as those of
    // StructureEdits are.
    request.session.History().Apply(std::move(edit));
    return DocumentRequests::AddElement(request, id);
}

// Sets an absolute position, and both coordinates are required. Duplicate, by contrast, shifts by
// an offset.
bool Move(ControlRequest& request) {
    int32_t id = 0;
    float x = 0, y = 0;
    std::string error;
    if (!request.exchange.Id("id", id) || !request.exchange.Number("x", x) ||
        !request.exchange.Number("y", y))
        return false;
    std::unique_ptr<Edit> edit = NodeEdits::Move(request.session.Model(), id, Vec2(x, y), error);
    if (!edit) return request.exchange.Fail(error);
    request.session.History().Apply(std::move(edit));
    return DocumentRequests::AddElement(request, id);
}

// Answers with the fragment as one string, which Paste accepts unchanged as its "text".
bool Copy(ControlRequest& request) {
    std::optional<std::vector<int32_t>> ids = Ids(request.exchange, "ids");
    if (!ids) return false;
    std::string error;
    std::optional<std::string> text = StructureEdits::Copy(request.session.Model(), *ids, error);
    if (!text) return request.exchange.Fail(error);
    request.exchange.Add("text", *text);
    return true;
}

bool Paste(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    std::string text;
    if (!exchange.String("text", text)) return false;
    std::optional<Vec2> at;
    // Either coordinate alone makes both required, so a request with just x still asks for y. With
    // neither, at stays empty and no new place is passed on.
    if (exchange.Has("x") || exchange.Has("y")) {
        float x = 0, y = 0;
        if (!exchange.Number("x", x) || !exchange.Number("y", y)) return false;
        at = Vec2(x, y);
    }
    return PasteText(request, text, at, std::nullopt);
}

// A copy and a paste in one request, with the fragment text passed straight between them. The
// paste is the only change, so one undo takes the duplicates away.
bool Duplicate(ControlRequest& request) {
    std::optional<std::vector<int32_t>> ids = Ids(request.exchange, "ids");
    if (!ids) return false;
    std::string error;
    std::optional<std::string> text = StructureEdits::Copy(request.session.Model(), *ids, error);
    if (!text) return request.exchange.Fail(error);
    // The offset keeps the duplicates from covering their originals: a node at (100, 200) gets its
    // duplicate at (140, 240).
    return PasteText(request, *text, std::nullopt, Vec2(40, 40));
}

bool Payload(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    int32_t id = 0;
    if (!exchange.Id("id", id)) return false;
    // Find is used here because the element is required, whereas Add tests its optional one with
    // Has.
    const Value* element = exchange.Find("element");
    if (!element) return false;
    if (!element->IsObject())
        return exchange.Fail("\"element\" must be an object of a document element's members.");
    std::string error;
    std::unique_ptr<Edit> edit =
        PayloadEdit::Replace(request.session.Model(), id, Text(*element), error);
    if (!edit) return exchange.Fail(error);
    request.session.History().Apply(std::move(edit));
    return DocumentRequests::AddElement(request, id);
}

// Follows the same course as PasteText, with a file as the source: one step in the history and the
// id map as the answer. "scene" is optional and is passed on empty when absent.
bool Import(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    std::string file;
    if (!exchange.String("file", file)) return false;
    std::optional<int32_t> scene;
    if (exchange.Has("scene")) {
        int32_t id = 0;
        if (!exchange.Id("scene", id)) return false;
        scene = id;
    }
    StructureEdits::IdMap ids;
    std::string error;
    std::unique_ptr<GraphChange> change =
        ImportEdit::Import(request.session.Model(), file, scene, ids, error);
    if (!change) return exchange.Fail(error);
    request.session.History().Keep(std::move(change));
    return AddIdMap(request, ids);
}

}  // namespace StructureRequests
