#pragma once
// Counts the problems the logger reports while it lives, for commands that
// answer with an exit status. It can also print each Warning and Error line
// once, in the player's own words, and keep the progress lines quiet; it
// does not decide what a problem means for the command.
#include <set>
#include <string>

#include "system/Logger.h"

class LogTally {
public:
    // printProblems: write each distinct Warning and Error line to stderr.
    explicit LogTally(bool printProblems);
    ~LogTally();
    LogTally(const LogTally&) = delete;
    LogTally& operator=(const LogTally&) = delete;

    int errors = 0;
    int warnings = 0;
    // Put before each printed line while set ("engine/main/glow.shader"), for
    // messages that do not name the file they are about.
    std::string context;

private:
    static void Receive(void* target, const LogRecord& record);

    bool printProblems;
    std::set<std::wstring> printed;
};
