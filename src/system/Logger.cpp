#include "system/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <cwchar>

Logger& Logger::Instance() {
    // Built on first use, so classes that log during static initialisation find it.
    static Logger* instance = new Logger();
    return *instance;
}

void Logger::AddListener(void* target, LogFunction function) {
    listeners.insert(LogListener{target, function});
}

void Logger::RemoveListener(void* target, LogFunction function) {
    listeners.erase(LogListener{target, function});
}

namespace {

// Copies text into buffer from position at, never past its last character;
// returns the position after the copy.
size_t AppendWide(wchar_t* buffer, size_t at, size_t capacity, const wchar_t* text) {
    while (*text && at + 1 < capacity) buffer[at++] = *text++;
    buffer[at] = L'\0';
    return at;
}

}  // namespace

void Logger::Print(int32_t level, const wchar_t* prefix, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(narrowBuffer, BufferSize, format, args);
    va_end(args);
    narrowBuffer[BufferSize - 1] = '\0';

    size_t at = AppendWide(wideBuffer, 0, BufferSize, prefix);
    // Widen byte by byte: every message format of the system is ASCII.
    for (const char* c = narrowBuffer; *c && at + 1 < BufferSize; ++c)
        wideBuffer[at++] = static_cast<wchar_t>(static_cast<unsigned char>(*c));
    wideBuffer[at] = L'\0';
    Deliver(level);
}

void Logger::PrintWide(int32_t level, const wchar_t* prefix, const wchar_t* format, ...) {
    size_t at = AppendWide(wideBuffer, 0, BufferSize, prefix);
    va_list args;
    va_start(args, format);
    int written = vswprintf(wideBuffer + at, BufferSize - at, format, args);
    va_end(args);
    if (written < 0) wideBuffer[BufferSize - 1] = L'\0';  // cut to the buffer
    Deliver(level);
}

void Logger::Deliver(int32_t level) {
    if (held) {
        held->push_back({level, wideBuffer});
        return;
    }
    LogRecord record{level, wideBuffer};
    for (const LogListener& listener : listeners) listener.function(listener.target, record);
}

void Logger::DeliverHeld(const HeldMessage& message) {
    LogRecord record{message.level, message.text.c_str()};
    for (const LogListener& listener : listeners) listener.function(listener.target, record);
}

std::wstring MakeLogPrefix(const char* prettyFunction, int line) {
    std::string pretty(prettyFunction);
    // The parameter list starts at the first '(' outside template brackets.
    int depth = 0;
    size_t open = pretty.size();
    for (size_t i = 0; i < pretty.size(); ++i) {
        char c = pretty[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (c == '(' && depth == 0 && pretty.compare(i, 21, "(anonymous namespace)") != 0) {
            open = i;
            break;
        }
    }
    std::string head = pretty.substr(0, open);
    // Drop the return type: the name is what follows the last space outside brackets.
    depth = 0;
    size_t nameStart = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<' || c == '(') ++depth;
        else if (c == '>' || c == ')') --depth;
        else if (c == ' ' && depth == 0) nameStart = i + 1;
    }
    std::string name;
    depth = 0;
    for (size_t i = nameStart; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<') ++depth;
        else if (c == '>') --depth;
        else if (depth == 0) name += c;
    }
    for (const char* anonymous : {"(anonymous namespace)::", "{anonymous}::"}) {
        for (size_t at; (at = name.find(anonymous)) != std::string::npos;)
            name.erase(at, std::string(anonymous).size());
    }
    std::string prefix = "[" + name + "():" + std::to_string(line) + "]: ";
    return std::wstring(prefix.begin(), prefix.end());
}
