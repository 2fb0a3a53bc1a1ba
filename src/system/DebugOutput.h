#pragma once
// The player's one log listener: every message becomes one line on stderr,
// written at once (this platform's stand-in for the debugger output). On a
// terminal, Error lines are red and Warning lines yellow; the text itself is
// the same either way, and output that goes to a file or a pipe has no colour.
#include <string>

#include "system/Logger.h"

namespace DebugOutput {

// Writes the record's text followed by a newline.
void Write(const LogRecord* record);

// Adapter with the logger's listener signature: target is a plain function
// taking a record pointer; it receives a copy of the record.
void Adapter(void* target, const LogRecord& record);

// Registers Write with the logger and decides whether lines are coloured.
void Install();

// Colour only on a terminal, and only while NO_COLOR is unset (noColor null).
bool WantsColour(int fd, const char* noColor);

// The line Write puts out for record, newline included; with colour, an Error
// or Warning line is wrapped in the terminal's colour codes.
std::string FormatLine(const LogRecord& record, bool colour);

}  // namespace DebugOutput
