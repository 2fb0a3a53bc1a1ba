#pragma once
// SIGTERM and SIGINT as a request to end the program after the current frame,
// instead of SDL's own handlers, which turn them into a closed window. A flag
// set by the handler and read by the frame loop; nothing else happens in the
// handler.
namespace TerminationSignals {

// Installs the handlers and tells SDL to install none of its own; call before
// any SDL subsystem starts.
void Install();

// True once SIGTERM or SIGINT arrived after Install.
bool Received();

}  // namespace TerminationSignals
