/*
 * Listens to the logger from construction to destruction, counts errors and warnings as they
 * arrive and, if asked, prints them to stderr.
 */
#include "commands/LogTally.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "system/DebugOutput.h"
#include "system/System.h"

LogTally::LogTally(bool printProblems) : printProblems(printProblems) {
    Logger::Instance().AddListener(this, &LogTally::Receive);
}

LogTally::~LogTally() { Logger::Instance().RemoveListener(this, &LogTally::Receive); }

void LogTally::Receive(void* target, const LogRecord& record) {
    auto& tally = *static_cast<LogTally*>(target);
    if (record.level == Error) ++tally.errors;
    else if (record.level == Warning) ++tally.warnings;
    else return;
    if (!tally.printProblems) return;
    std::wstring text(record.text);
    if (!tally.context.empty()) text = System::ToWide(tally.context) + L": " + text;
    // The context is part of the key, so one message under two contexts prints twice. Repeats are
    // dropped here but were already counted above.
    if (!tally.printed.insert(text).second) return;
    const bool colour = DebugOutput::WantsColour(STDERR_FILENO, std::getenv("NO_COLOR"));
    std::fputs(DebugOutput::FormatLine(LogRecord{record.level, text.c_str()}, colour).c_str(),
               stderr);
}
