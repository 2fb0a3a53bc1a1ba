/*
 * Turns one request line into one reply line. Handle parses the line and picks out "tag" and "do",
 * Dispatch finds the route for that name and runs its handler, and the handler fills the reply
 * through a ControlExchange. A handler's false discards that reply: Refusal builds a new one from
 * the exchange's error, so fields added before the failure do not reach the client.
 */
#include "edit/ControlDispatcher.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "edit/ControlHandlers.h"
#include "edit/EditSession.h"

namespace {

using rapidjson::Value;

// Every request the port answers, in the order its error message lists them.
const ControlRoute Routes[] = {
    {"state", false, TransportRequests::State},
    {"seek", false, TransportRequests::Seek},
    {"play", false, TransportRequests::Play},
    {"pause", false, TransportRequests::Pause},
    {"loop", false, TransportRequests::Loop},
    {"nodes", true, DocumentRequests::Nodes},
    {"get", true, DocumentRequests::Get},
    {"set", true, DocumentRequests::Set},
    {"key", true, DocumentRequests::Key},
    {"unkey", true, DocumentRequests::Unkey},
    {"undo", true, DocumentRequests::Undo},
    {"redo", true, DocumentRequests::Redo},
    {"add", true, StructureRequests::Add},
    {"remove", true, StructureRequests::Remove},
    {"connect", true, StructureRequests::Connect},
    {"disconnect", true, StructureRequests::Disconnect},
    {"rename", true, StructureRequests::Rename},
    {"move", true, StructureRequests::Move},
    {"payload", true, StructureRequests::Payload},
    {"copy", true, StructureRequests::Copy},
    {"paste", true, StructureRequests::Paste},
    {"duplicate", true, StructureRequests::Duplicate},
    {"import", true, StructureRequests::Import},
    {"save", true, TransportRequests::Save},
    {"frame", false, TransportRequests::Frame},
};

std::string UnknownRequest(const std::string& name) {
    std::string names;
    const size_t count = sizeof Routes / sizeof Routes[0];
    // The separator goes before each name: none before the first, " or " before the last, a comma
    // between the others, so three names a, b, c read "a, b or c". A route added to the table
    // appears here by itself.
    for (size_t i = 0; i < count; ++i)
        names += std::string(i == 0 ? "" : i + 1 == count ? " or " : ", ") + Routes[i].name;
    return "Unknown request \"" + name + "\": \"do\" must be " + names + ".";
}

bool Dispatch(const std::string& name, ControlRequest& request) {
    for (const ControlRoute& route : Routes) {
        if (name != route.name) continue;
        // Checked before the handler runs, so the handlers of such routes may count on a loaded
        // document.
        if (route.needsDocument && !request.session.HasDocument())
            return request.exchange.Fail("No document is loaded: the production did not start.");
        return route.handler(request);
    }
    return request.exchange.Fail(UnknownRequest(name));
}

std::string Write(const rapidjson::Document& reply) {
    rapidjson::StringBuffer buffer;
    // The plain Writer puts no line breaks between members and escapes those inside strings, which
    // keeps the reply on one line.
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    reply.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A reply of only "ok": false and error (and the tag when there is one).
std::string Refusal(const std::string& error, const Value* tag) {
    rapidjson::Document reply(rapidjson::kObjectType);
    rapidjson::Document::AllocatorType& allocator = reply.GetAllocator();
    reply.AddMember("ok", false, allocator);
    reply.AddMember("error",
                    Value(error.c_str(), static_cast<rapidjson::SizeType>(error.size()), allocator),
                    allocator);
    // The tag belongs to the request's document, so it is copied deeply with the reply's
    // allocator; adding the original would move it out of the request.
    if (tag) reply.AddMember("tag", Value(*tag, allocator), allocator);
    return Write(reply);
}

}  // namespace

std::string ControlDispatcher::Handle(std::string_view line) {
    rapidjson::Document request;
    // Iterative: a deeply nested line must not exhaust the stack.
    request.Parse<rapidjson::kParseIterativeFlag>(line.data(), line.size());
    // An empty line and text after the first JSON value are parse errors too. No tag can be
    // echoed, as there is no request object to read it from.
    if (request.HasParseError())
        return Refusal("The request is not JSON: one object on one line is expected.", nullptr);
    if (!request.IsObject()) return Refusal("The request is not a JSON object.", nullptr);
    // Looked up before "do" is checked, so that a request without "do" still gets its tag back:
    // {"tag": 7} is answered with "ok": false, the error and "tag": 7. The pointer refers into
    // request and is valid as long as request lives.
    auto tagMember = request.FindMember("tag");
    const Value* tag = tagMember == request.MemberEnd() ? nullptr : &tagMember->value;
    auto kind = request.FindMember("do");
    if (kind == request.MemberEnd() || !kind->value.IsString())
        return Refusal("The request has no \"do\" naming what to do.", tag);

    rapidjson::Document reply(rapidjson::kObjectType);
    // Success is assumed up front, and the handler adds its fields after "ok". The exchange keeps
    // references to request and reply, so both must outlive it.
    reply.AddMember("ok", true, reply.GetAllocator());
    ControlExchange exchange(request, reply);
    ControlRequest handling{session, target, exchange};
    const std::string what(kind->value.GetString(), kind->value.GetStringLength());
    if (!Dispatch(what, handling)) {
        // A handler may answer false without leaving a sentence; the client still gets a reason.
        if (exchange.error.empty()) exchange.error = "The request could not be done.";
        return Refusal(exchange.error, tag);
    }
    if (tag) reply.AddMember("tag", Value(*tag, reply.GetAllocator()), reply.GetAllocator());
    return Write(reply);
}

// The line was not parsed, so there is no tag to echo. Being static, it needs neither a session
// nor a target.
std::string ControlDispatcher::LineTooLongReply(size_t limitBytes) {
    return Refusal("The request line is longer than " + std::to_string(limitBytes) +
                       " bytes; the connection is closed.",
                   nullptr);
}
