#pragma once
// The process-wide logger: formats a message into one of two fixed buffers and
// hands {level, text} to every registered listener. It does not decide where a
// message goes; listeners do (the player adds one that writes to stderr).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "system/Listener.h"

enum LogLevel : int32_t { Info = 0, Warning = 1, Error = 2 };

struct LogRecord {
    int32_t level;
    const wchar_t* text;  // valid only during the listener call
};

using LogFunction = void (*)(void* target, const LogRecord& record);
using LogListener = Listener<LogFunction>;

class Logger {
public:
    static constexpr size_t BufferSize = 30000;  // characters, NUL included

    static Logger& Instance();

    void AddListener(void* target, LogFunction function);
    void RemoveListener(void* target, LogFunction function);

    // prefix is wide, format narrow (printf-style).
    void Print(int32_t level, const wchar_t* prefix, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
    // prefix and format are wide; "%ls" takes a wchar_t* argument.
    void PrintWide(int32_t level, const wchar_t* prefix, const wchar_t* format, ...);

    // A message kept back instead of delivered.
    struct HeldMessage {
        int32_t level;
        std::wstring text;
    };
    // From Hold(into) until Hold(nullptr) messages are appended to into and not
    // delivered: for work that runs in one order but must log in another, which
    // delivers each held message later with DeliverHeld, as it was.
    void Hold(std::vector<HeldMessage>* into) { held = into; }
    void DeliverHeld(const HeldMessage& message);

private:
    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void Deliver(int32_t level);

    std::set<LogListener> listeners;
    std::vector<HeldMessage>* held = nullptr;
    wchar_t wideBuffer[BufferSize] = {};
    char narrowBuffer[BufferSize] = {};
};

// "[Class::Function():line]: " from __PRETTY_FUNCTION__ and __LINE__.
std::wstring MakeLogPrefix(const char* prettyFunction, int line);

// Each call site builds its prefix once.
#define CADENCE_LOG_PREFIX()                                                   \
    ([](const char* pretty, int line) -> const wchar_t* {                      \
        static const std::wstring cadencePrefix = MakeLogPrefix(pretty, line); \
        return cadencePrefix.c_str();                                          \
    }(__PRETTY_FUNCTION__, __LINE__))

#define LOG(level, ...) Logger::Instance().Print((level), CADENCE_LOG_PREFIX(), __VA_ARGS__)
#define LOG_WIDE(level, ...) \
    Logger::Instance().PrintWide((level), CADENCE_LOG_PREFIX(), __VA_ARGS__)
#define LOG_INFO(...) LOG(Info, __VA_ARGS__)
#define LOG_WARNING(...) LOG(Warning, __VA_ARGS__)
#define LOG_ERROR(...) LOG(Error, __VA_ARGS__)
