#pragma once
// The latest Warning and Error lines of the log, for the preview's overlay: a
// logger listener while alive, keeping the newest lines up to a limit. A
// message that names the file, line and column it is about shows that place
// first. A successful reload clears it.
#include <deque>
#include <string>

#include "system/Logger.h"

struct ProblemLine {
    int level;  // Warning or Error
    std::string text;
};

class ProblemLog {
public:
    static constexpr size_t MaxLines = 8;

    ProblemLog();
    ~ProblemLog();
    ProblemLog(const ProblemLog&) = delete;
    ProblemLog& operator=(const ProblemLog&) = delete;

    const std::deque<ProblemLine>& Lines() const { return lines; }
    void Clear() { lines.clear(); }
    // Puts earlier lines back before the current ones, keeping the newest MaxLines.
    void Prepend(const std::deque<ProblemLine>& earlier);

private:
    static void Record(void* target, const LogRecord& record);

    std::deque<ProblemLine> lines;  // oldest first
};
