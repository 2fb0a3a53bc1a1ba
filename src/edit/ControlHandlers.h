#pragma once
// The control port's request handlers, by what they act on. Each reads its
// request through the exchange, acts, and adds its reply fields.
#include "edit/ControlRequest.h"

namespace TransportRequests {
bool State(ControlRequest& request);
bool Seek(ControlRequest& request);
bool Play(ControlRequest& request);
bool Pause(ControlRequest& request);
bool Loop(ControlRequest& request);
bool Save(ControlRequest& request);
bool Frame(ControlRequest& request);
}  // namespace TransportRequests

namespace DocumentRequests {
bool Nodes(ControlRequest& request);
bool Get(ControlRequest& request);
bool Set(ControlRequest& request);
bool Key(ControlRequest& request);
bool Unkey(ControlRequest& request);
bool Undo(ControlRequest& request);
bool Redo(ControlRequest& request);
// Adds the element of id as the saver writes it, as "element".
bool AddElement(ControlRequest& request, int32_t id);
}  // namespace DocumentRequests

namespace StructureRequests {
bool Add(ControlRequest& request);
bool Remove(ControlRequest& request);
bool Connect(ControlRequest& request);
bool Disconnect(ControlRequest& request);
bool Rename(ControlRequest& request);
bool Move(ControlRequest& request);
bool Copy(ControlRequest& request);
bool Paste(ControlRequest& request);
bool Duplicate(ControlRequest& request);
bool Import(ControlRequest& request);
bool Payload(ControlRequest& request);
}  // namespace StructureRequests
