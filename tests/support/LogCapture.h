#pragma once
// Records every log message while alive, as (level, narrow text) pairs.
#include <string>
#include <vector>

#include "system/Logger.h"

struct CapturedLog {
    int level;
    std::string text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<CapturedLog>& Messages() const { return messages; }
    // Messages at level, in order.
    std::vector<std::string> At(int level) const;
    // True when some message contains fragment.
    bool Contains(const std::string& fragment) const;
    size_t CountAt(int level) const { return At(level).size(); }
    void Clear() { messages.clear(); }

private:
    static void Record(void* target, const LogRecord& record);
    std::vector<CapturedLog> messages;
};
