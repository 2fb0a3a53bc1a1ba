#include "document/JSONText.h"

#include <charconv>
#include <cmath>

namespace JSONText {

void AppendFloat(std::string& out, float value) {
    if (std::isnan(value)) {
        out += '0';
        return;
    }
    if (std::isinf(value)) {
        out += value < 0 ? "-1e39" : "1e39";
        return;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendInt(std::string& out, int64_t value) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendString(std::string& out, std::string_view text) {
    static const char Hex[] = "0123456789abcdef";
    out += '"';
    size_t plainStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + plainStart, i - plainStart);
        plainStart = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += Hex[c >> 4];
                out += Hex[c & 15];
        }
    }
    out.append(text.data() + plainStart, text.size() - plainStart);
    out += '"';
}

}  // namespace JSONText
