#pragma once
// The player's one log listener: every message becomes one line on stderr,
// written at once (this platform's stand-in for the debugger output).
#include "system/Logger.h"

namespace DebugOutput {

// Writes the record's text followed by a newline.
void Write(const LogRecord* record);

// Adapter with the logger's listener signature: target is a plain function
// taking a record pointer; it receives a copy of the record.
void Adapter(void* target, const LogRecord& record);

// Registers Write with the logger.
void Install();

}  // namespace DebugOutput
