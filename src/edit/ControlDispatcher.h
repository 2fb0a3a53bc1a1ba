#pragma once
// Reads one request line of the control port and answers it with one reply
// line: a JSON object in, a JSON object with "ok" (and "error" or the
// request's fields) out, the request's "tag" echoed. A request is checked
// whole before anything is done, so bad input changes nothing; the edits of
// one request form one undo step of their own, also while a panel's gesture
// is open. Requests are routed through one table of names and handlers. It
// runs on the thread that owns the document and knows nothing of sockets.
#include <string>
#include <string_view>

class ControlTarget;
class EditSession;

class ControlDispatcher {
public:
    ControlDispatcher(EditSession& session, ControlTarget& target)
        : session(session), target(target) {}

    // The reply to line (one JSON object, without its line end), without a line end.
    std::string Handle(std::string_view line);

    // The reply to a line that was too long to be read.
    static std::string LineTooLongReply(size_t limitBytes);

private:
    EditSession& session;
    ControlTarget& target;
};
