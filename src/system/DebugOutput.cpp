/*
 * Puts log records on stderr: Install settles the colour choice and registers Write as the target
 * of Adapter, so each delivered record passes through Adapter to Write, which formats and flushes
 * it.
 */
#include "system/DebugOutput.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "system/System.h"

namespace DebugOutput {

namespace {

const char RedCode[] = "\x1b[31m";
const char YellowCode[] = "\x1b[33m";
const char ResetCode[] = "\x1b[0m";

bool colourLines = false;  // decided once, by Install

}  // namespace

// An empty noColor still turns colour off, since only the pointer is tested.
bool WantsColour(int fd, const char* noColor) { return noColor == nullptr && isatty(fd) == 1; }

std::string FormatLine(const LogRecord& record, bool colour) {
    std::string text = System::ToNarrow(record.text);
    const char* code = record.level == Error     ? RedCode
                       : record.level == Warning ? YellowCode
                                                 : nullptr;
    // The reset code goes before the newline, so colour ends within its own line.
    if (colour && code) text = code + text + ResetCode;
    return text + '\n';
}

void Write(const LogRecord* record) {
    std::string line = FormatLine(*record, colourLines);
    fwrite(line.data(), 1, line.size(), stderr);
    fflush(stderr);
}

void Adapter(void* target, const LogRecord& record) {
    LogRecord copy = record;
    // The cast is valid only if target was made from a function of exactly this type, as Install
    // does with Write.
    reinterpret_cast<void (*)(const LogRecord*)>(target)(&copy);
}

void Install() {
    colourLines = WantsColour(fileno(stderr), std::getenv("NO_COLOR"));
    // Listeners are kept in a set, so a repeated Install does not double the lines.
    Logger::Instance().AddListener(reinterpret_cast<void*>(&Write), &Adapter);
}

}  // namespace DebugOutput
