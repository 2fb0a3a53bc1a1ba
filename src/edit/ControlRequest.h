#pragma once
// What a control-port request's handler works with: the document's editing
// session, the program that shows it, and the exchange that reads the
// request and builds the reply. A handler answers false with the exchange's
// error set, having changed nothing.
#include "edit/ControlExchange.h"

class ControlTarget;
class EditSession;

struct ControlRequest {
    EditSession& session;
    ControlTarget& target;
    ControlExchange& exchange;
};

using ControlHandler = bool (*)(ControlRequest& request);

struct ControlRoute {
    const char* name;
    bool needsDocument;  // refused while no document is loaded
    ControlHandler handler;
};
