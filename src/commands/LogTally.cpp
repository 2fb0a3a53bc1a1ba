#include "commands/LogTally.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "document/PlaceLines.h"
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
    // A message that says where in a document it stands shows that place first;
    // the place names the file, so no context goes before it.
    const std::string narrow = System::ToNarrow(text);
    const std::string placed = PlaceLines::PlacesFirst(narrow);
    if (placed != narrow) text = System::ToWide(placed);
    else if (!tally.context.empty()) text = System::ToWide(tally.context) + L": " + text;
    if (!tally.printed.insert(text).second) return;
    const bool colour = DebugOutput::WantsColour(STDERR_FILENO, std::getenv("NO_COLOR"));
    std::fputs(DebugOutput::FormatLine(LogRecord{record.level, text.c_str()}, colour).c_str(),
               stderr);
}
