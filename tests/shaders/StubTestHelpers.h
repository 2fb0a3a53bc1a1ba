#pragma once
// Helpers for the stub tests: logged messages split into function and text,
// and texts held in buffers of their exact size so that a read past the end
// is caught by AddressSanitizer.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/LogCapture.h"

struct LoggedMessage {
    int level;
    std::string function;  // as the prefix names it, "StubAnalyzer::AnalyzeName"
    std::string text;      // after the prefix

    bool operator==(const LoggedMessage& other) const {
        return level == other.level && function == other.function && text == other.text;
    }
};

inline std::ostream& operator<<(std::ostream& out, const LoggedMessage& message) {
    return out << "{" << message.level << ", " << message.function << ", \"" << message.text
               << "\"}";
}

// Every captured message of the form "[Function():line]: text".
inline std::vector<LoggedMessage> LoggedMessages(const LogCapture& capture) {
    std::vector<LoggedMessage> out;
    for (const CapturedLog& log : capture.Messages()) {
        size_t call = log.text.find("():");
        size_t close = log.text.find("]: ");
        if (log.text.empty() || log.text[0] != '[' || call == std::string::npos ||
            close == std::string::npos) {
            out.push_back({log.level, "", log.text});
            continue;
        }
        out.push_back({log.level, log.text.substr(1, call - 1), log.text.substr(close + 3)});
    }
    return out;
}

// A copy of text in a heap block of exactly its size, without a terminating NUL.
class ExactText {
public:
    explicit ExactText(const std::string& text) : size(text.size()), bytes(new char[text.size()]) {
        text.copy(bytes.get(), text.size());
    }
    std::string_view View() const { return std::string_view(bytes.get(), size); }

private:
    size_t size;
    std::unique_ptr<char[]> bytes;
};

// A string of every byte of a literal, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

// Lines joined by CR LF, so that messages name their real line numbers.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += "\r\n";
        text += lines[i];
    }
    return text;
}
