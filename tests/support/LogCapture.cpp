/*
 * Registers each capture with the Logger singleton as a listener, and stores incoming records as
 * narrow strings that tests search by level or fragment.
 */
#include "support/LogCapture.h"

#include "system/System.h"

LogCapture::LogCapture() { Logger::Instance().AddListener(this, &LogCapture::Record); }

// Names the same target and function as the constructor, so that exactly that registration is
// undone.
LogCapture::~LogCapture() { Logger::Instance().RemoveListener(this, &LogCapture::Record); }

void LogCapture::Record(void* target, const LogRecord& record) {
    static_cast<LogCapture*>(target)->messages.push_back(
        {record.level, System::ToNarrow(record.text)});
}

std::vector<std::string> LogCapture::At(int level) const {
    std::vector<std::string> texts;
    for (const CapturedLog& message : messages)
        if (message.level == level) texts.push_back(message.text);
    return texts;
}

bool LogCapture::Contains(const std::string& fragment) const {
    for (const CapturedLog& message : messages)
        if (message.text.find(fragment) != std::string::npos) return true;
    return false;
}
