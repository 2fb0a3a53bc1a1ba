#include "edit/ControlDispatcher.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <memory>
#include <optional>

#include "document/SaveDocument.h"
#include "edit/ControlTarget.h"
#include "edit/EditSession.h"
#include "edit/SplineKeyEdits.h"
#include "edit/ValueEdits.h"

namespace {

using rapidjson::Value;
using Allocator = rapidjson::Document::AllocatorType;

// A request being answered: the members read from it and the reply built.
class Exchange {
public:
    Exchange(const Value& request, rapidjson::Document& reply)
        : request(request), reply(reply), allocator(reply.GetAllocator()) {}

    // Each reader leaves a sentence in error and answers false (or nothing) when
    // the member is missing or is not what it must be.
    bool Number(const char* name, float& out) {
        const Value* member = Find(name);
        if (!member) return false;
        if (!member->IsNumber()) return Fail(Quoted(name) + " must be a number.");
        out = static_cast<float>(member->GetDouble());
        if (!std::isfinite(out))
            return Fail(Quoted(name) + " must be a finite number that fits a 32-bit float.");
        return true;
    }
    bool String(const char* name, std::string& out) {
        const Value* member = Find(name);
        if (!member) return false;
        if (!member->IsString()) return Fail(Quoted(name) + " must be a string.");
        out.assign(member->GetString(), member->GetStringLength());
        return true;
    }
    // An optional flag keeps its value when the member is absent.
    bool OptionalFlag(const char* name, bool& out) {
        auto member = request.FindMember(name);
        if (member == request.MemberEnd()) return true;
        if (!member->value.IsBool()) return Fail(Quoted(name) + " must be true or false.");
        out = member->value.GetBool();
        return true;
    }
    Node* NodeById(EditSession& session, int& id) {
        const Value* member = Find("id");
        if (!member) return nullptr;
        if (!member->IsInt()) {
            Fail("\"id\" must be a whole number that fits a 32-bit integer.");
            return nullptr;
        }
        id = member->GetInt();
        Node* node = session.Find(id);
        if (!node) Fail("No node has the id " + std::to_string(id) + ".");
        return node;
    }
    std::optional<EditValue> EditableValue() {
        const Value* member = Find("value");
        if (!member) return std::nullopt;
        if (member->IsString())
            return EditValue(std::string(member->GetString(), member->GetStringLength()));
        float components[4] = {};
        if (member->IsNumber()) {
            if (!Number("value", components[0])) return std::nullopt;
            return EditValue(components[0]);
        }
        const char* expected =
            "\"value\" must be a number, an array of 2, 3 or 4 finite numbers, or a string.";
        if (!member->IsArray() || member->Size() < 2 || member->Size() > 4) {
            Fail(expected);
            return std::nullopt;
        }
        for (rapidjson::SizeType i = 0; i < member->Size(); ++i) {
            const Value& item = (*member)[i];
            components[i] = item.IsNumber() ? static_cast<float>(item.GetDouble()) : NAN;
            if (!std::isfinite(components[i])) {
                Fail(expected);
                return std::nullopt;
            }
        }
        if (member->Size() == 2) return EditValue(Vec2(components[0], components[1]));
        if (member->Size() == 3)
            return EditValue(Vec3(components[0], components[1], components[2]));
        return EditValue(Vec4(components[0], components[1], components[2], components[3]));
    }

    bool Has(const char* name) const { return request.HasMember(name); }
    bool Fail(std::string sentence) {
        if (error.empty()) error = std::move(sentence);
        return false;
    }

    void Add(const char* name, Value value) {
        reply.AddMember(Value(name, allocator), value, allocator);
    }
    void Add(const char* name, bool value) { Add(name, Value(value)); }
    void Add(const char* name, double value) { Add(name, Value(value)); }
    void Add(const char* name, size_t value) { Add(name, Value(static_cast<uint64_t>(value))); }
    void Add(const char* name, int value) { Add(name, Value(value)); }
    void Add(const char* name, const std::string& value) {
        Add(name, Value(value.c_str(), static_cast<rapidjson::SizeType>(value.size()), allocator));
    }

    const Value& request;
    rapidjson::Document& reply;
    Allocator& allocator;
    std::string error;

private:
    const Value* Find(const char* name) {
        auto member = request.FindMember(name);
        if (member != request.MemberEnd()) return &member->value;
        Fail("The request has no " + Quoted(name) + ".");
        return nullptr;
    }
    static std::string Quoted(const char* name) { return std::string("\"") + name + "\""; }
};

// The document's elements as the writer writes them, read back.
bool SavedElements(const EditSession& session, rapidjson::Document& saved, Exchange& exchange) {
    const std::string text = SaveDocument(session.Nodes());
    saved.Parse(text.c_str(), text.size());
    if (saved.HasParseError() || !saved.IsObject() || !saved.HasMember("nodes") ||
        !saved["nodes"].IsArray())
        return exchange.Fail("The document could not be written.");
    return true;
}

// The text of element id in a saved document, found by the writer's layout:
// each element opens with "    {" and closes with "    }" on lines of their
// own, its id on the line after "node" (text inside strings is escaped, so no
// line break of it can be mistaken for one). Empty when it is not there.
std::string_view ElementText(std::string_view saved, int id) {
    const std::string idLine = "\n      \"id\": " + std::to_string(id);
    for (size_t at = saved.find(idLine); at != std::string_view::npos;
         at = saved.find(idLine, at + 1)) {
        const size_t after = at + idLine.size();
        if (after >= saved.size() || (saved[after] != ',' && saved[after] != '\n')) continue;
        const size_t start = saved.rfind("\n    {\n", at);
        const size_t end = saved.find("\n    }", at);
        if (start == std::string_view::npos || end == std::string_view::npos) return {};
        return saved.substr(start + 1, end + 6 - (start + 1));
    }
    return {};
}

// Only the element is read back: a document is far larger than one node.
bool AddElement(const EditSession& session, int id, Exchange& exchange) {
    const std::string saved = SaveDocument(session.Nodes());
    const std::string_view text = ElementText(saved, id);
    rapidjson::Document element;
    if (!text.empty()) element.Parse(text.data(), text.size());
    if (text.empty() || element.HasParseError() || !element.IsObject())
        return exchange.Fail("The node with the id " + std::to_string(id) +
                             " is of a class documents cannot hold.");
    exchange.Add("element", Value(element, exchange.allocator));
    return true;
}

bool AddNodes(const EditSession& session, Exchange& exchange) {
    rapidjson::Document saved;
    if (!SavedElements(session, saved, exchange)) return false;
    Value list(rapidjson::kArrayType);
    for (const Value& element : saved["nodes"].GetArray()) {
        Value entry(rapidjson::kObjectType);
        entry.AddMember("id", Value(element["id"], exchange.allocator), exchange.allocator);
        entry.AddMember("node", Value(element["node"], exchange.allocator), exchange.allocator);
        auto name = element.FindMember("name");
        entry.AddMember("name",
                        name == element.MemberEnd() ? Value("", exchange.allocator)
                                                    : Value(name->value, exchange.allocator),
                        exchange.allocator);
        list.PushBack(entry, exchange.allocator);
    }
    exchange.Add("nodes", std::move(list));
    return true;
}

void AddLoop(const TransportState& state, Exchange& exchange) {
    if (!state.looping) {
        exchange.Add("loop", Value(rapidjson::kNullType));
        return;
    }
    Value loop(rapidjson::kArrayType);
    loop.PushBack(static_cast<double>(state.loopFrom), exchange.allocator);
    loop.PushBack(static_cast<double>(state.loopTo), exchange.allocator);
    exchange.Add("loop", std::move(loop));
}

void AddCounts(EditSession& session, Exchange& exchange) {
    exchange.Add("undo", session.History().UndoCount());
    exchange.Add("redo", session.History().RedoCount());
}

// Applies edit as one step of its own and answers with the edited element.
bool ApplyEdit(EditSession& session, std::unique_ptr<Edit> edit, int id, Exchange& exchange) {
    if (!edit) return false;
    session.History().BeginStep();
    session.History().Apply(std::move(edit));
    session.History().EndStep();
    return AddElement(session, id, exchange);
}

std::string Label(int id) { return "node " + std::to_string(id); }

bool SetRequest(EditSession& session, Exchange& exchange) {
    int id = 0;
    Node* node = exchange.NodeById(session, id);
    if (!node) return false;
    std::string slot;
    if (exchange.Has("slot") && !exchange.String("slot", slot)) return false;
    std::optional<EditValue> value = exchange.EditableValue();
    if (!value) return false;
    std::string error;
    std::unique_ptr<Edit> edit =
        exchange.Has("slot") ? ValueEdits::SetSlotDefault(*node, slot, *value, Label(id), error)
                             : ValueEdits::SetNodeValue(*node, *value, Label(id), error);
    if (!edit) return exchange.Fail(error);
    return ApplyEdit(session, std::move(edit), id, exchange);
}

bool KeyRequest(EditSession& session, Exchange& exchange, bool remove) {
    int id = 0;
    Node* node = exchange.NodeById(session, id);
    std::string component;
    float time = 0;
    if (!node || !exchange.String("component", component) || !exchange.Number("time", time))
        return false;
    std::string error;
    std::unique_ptr<Edit> edit;
    if (remove) {
        edit = SplineKeyEdits::RemoveKey(*node, component, time, Label(id), error);
    } else {
        KeySettings settings;
        if (!exchange.Number("value", settings.value) ||
            !exchange.OptionalFlag("autotangent", settings.autotangent) ||
            !exchange.OptionalFlag("breakpoint", settings.breakpoint) ||
            !exchange.OptionalFlag("linear", settings.linear))
            return false;
        edit = SplineKeyEdits::SetKey(*node, component, time, settings, Label(id), error);
    }
    if (!edit) return exchange.Fail(error);
    return ApplyEdit(session, std::move(edit), id, exchange);
}

bool LoopRequest(ControlTarget& target, Exchange& exchange) {
    if (exchange.Has("off")) {
        bool off = false;
        if (!exchange.OptionalFlag("off", off)) return false;
        if (!off) return exchange.Fail("\"off\" must be true; give \"from\" and \"to\" to loop.");
        target.ClearLoop();
    } else {
        float from = 0, to = 0;
        if (!exchange.Number("from", from) || !exchange.Number("to", to)) return false;
        if (!(from < to)) return exchange.Fail("\"from\" must be before \"to\".");
        if (from < 0 || to > target.Transport().length)
            return exchange.Fail("The loop must lie within the movie (0 to its length).");
        target.SetLoop(from, to);
    }
    AddLoop(target.Transport(), exchange);
    return true;
}

bool FrameRequest(ControlTarget& target, Exchange& exchange) {
    std::string file, error;
    if (!exchange.String("file", file)) return false;
    if (file.empty()) return exchange.Fail("\"file\" must name the PNG file to write.");
    // Elsewhere "-" is standard output; the preview's carries its log.
    if (file == "-")
        return exchange.Fail("\"file\" must name a file: \"-\" would be the preview's log.");
    int widthPx = 0, heightPx = 0;
    if (!target.WriteFrame(file, widthPx, heightPx, error)) return exchange.Fail(error);
    exchange.Add("file", file);
    exchange.Add("width", widthPx);
    exchange.Add("height", heightPx);
    return true;
}

bool Dispatch(const std::string& request, EditSession& session, ControlTarget& target,
              Exchange& exchange) {
    const bool editsDocument = request == "nodes" || request == "get" || request == "set" ||
                               request == "key" || request == "unkey" || request == "undo" ||
                               request == "redo" || request == "save";
    if (editsDocument && !session.HasDocument())
        return exchange.Fail("No document is loaded: the production did not start.");
    if (request == "state") {
        const TransportState state = target.Transport();
        exchange.Add("beat", static_cast<double>(state.beat));
        exchange.Add("length", static_cast<double>(state.length));
        exchange.Add("bpm", static_cast<double>(state.beatsPerMinute));
        exchange.Add("playing", state.playing);
        AddLoop(state, exchange);
        exchange.Add("unsaved", session.HasDocument() && session.Unsaved());
        AddCounts(session, exchange);
        return true;
    }
    if (request == "seek" || request == "play" || request == "pause") {
        if (request == "seek") {
            float beat = 0;
            if (!exchange.Number("beat", beat)) return false;
            target.Seek(beat);
        } else if (request == "play") {
            target.Play();
        } else {
            target.Pause();
        }
        exchange.Add("beat", static_cast<double>(target.Transport().beat));
        return true;
    }
    if (request == "loop") return LoopRequest(target, exchange);
    if (request == "nodes") return AddNodes(session, exchange);
    if (request == "get") {
        int id = 0;
        return exchange.NodeById(session, id) && AddElement(session, id, exchange);
    }
    if (request == "set") return SetRequest(session, exchange);
    if (request == "key" || request == "unkey")
        return KeyRequest(session, exchange, request == "unkey");
    if (request == "undo" || request == "redo") {
        const bool done = request == "undo" ? session.Undo() : session.Redo();
        if (!done) return exchange.Fail("There is nothing to " + request + ".");
        AddCounts(session, exchange);
        return true;
    }
    if (request == "save") {
        std::string file, error;
        size_t bytes = 0;
        if (!target.Save(file, bytes, error)) return exchange.Fail(error);
        exchange.Add("file", file);
        exchange.Add("bytes", bytes);
        return true;
    }
    if (request == "frame") return FrameRequest(target, exchange);
    return exchange.Fail("Unknown request \"" + request +
                         "\": \"do\" must be state, seek, play, pause, loop, nodes, get, set, "
                         "key, unkey, undo, redo, save or frame.");
}

std::string Write(const rapidjson::Document& reply) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    reply.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A reply of only "ok": false and error (and the tag when there is one).
std::string Refusal(const std::string& error, const Value* tag) {
    rapidjson::Document reply(rapidjson::kObjectType);
    Allocator& allocator = reply.GetAllocator();
    reply.AddMember("ok", false, allocator);
    reply.AddMember("error",
                    Value(error.c_str(), static_cast<rapidjson::SizeType>(error.size()), allocator),
                    allocator);
    if (tag) reply.AddMember("tag", Value(*tag, allocator), allocator);
    return Write(reply);
}

}  // namespace

std::string ControlDispatcher::Handle(std::string_view line) {
    rapidjson::Document request;
    // Iterative: a deeply nested line must not exhaust the stack.
    request.Parse<rapidjson::kParseIterativeFlag>(line.data(), line.size());
    if (request.HasParseError())
        return Refusal("The request is not JSON: one object on one line is expected.", nullptr);
    if (!request.IsObject()) return Refusal("The request is not a JSON object.", nullptr);
    auto tagMember = request.FindMember("tag");
    const Value* tag = tagMember == request.MemberEnd() ? nullptr : &tagMember->value;
    auto kind = request.FindMember("do");
    if (kind == request.MemberEnd() || !kind->value.IsString())
        return Refusal("The request has no \"do\" naming what to do.", tag);

    rapidjson::Document reply(rapidjson::kObjectType);
    reply.AddMember("ok", true, reply.GetAllocator());
    Exchange exchange(request, reply);
    const std::string what(kind->value.GetString(), kind->value.GetStringLength());
    if (!Dispatch(what, session, target, exchange)) {
        if (exchange.error.empty()) exchange.error = "The request could not be done.";
        return Refusal(exchange.error, tag);
    }
    if (tag) reply.AddMember("tag", Value(*tag, reply.GetAllocator()), reply.GetAllocator());
    return Write(reply);
}

std::string ControlDispatcher::LineTooLongReply(size_t limitBytes) {
    return Refusal("The request line is longer than " + std::to_string(limitBytes) +
                       " bytes; the connection is closed.",
                   nullptr);
}
