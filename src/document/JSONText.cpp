/*
 * Appends JSON tokens at the offset used and enlarges the buffer when a token might not fit.
 * Float, Int and String ask Room for space, which calls Grow if needed, and then move used past
 * what they wrote. Take ends the cycle by cutting off the spare room; the JSONText functions run
 * that cycle once on a temporary writer.
 */
#include "document/JSONText.h"

#include <charconv>
#include <cmath>

void JSONTextOut::Grow(size_t needed) {
    // Doubling keeps repeated growth cheap, and the second size serves small buffers: 100 bytes
    // asked to hold 120 become 376, not 200.
    size_t size = buffer.size() * 2;
    buffer.resize(size > needed + 256 ? size : needed + 256);
}

std::string JSONTextOut::Take() {
    buffer.resize(used);
    used = 0;
    return std::move(buffer);
}

void JSONTextOut::Float(float value) {
    if (std::isnan(value)) {
        Put('0');
        return;
    }
    if (std::isinf(value)) {
        if (value < 0) Put("-1e39");
        else Put("1e39");
        return;
    }
    char* at = Room(32);
    // Room may have moved the buffer, so data() is read only after it; to_chars writes no
    // terminator.
    used = static_cast<size_t>(std::to_chars(at, at + 32, value).ptr - buffer.data());
}

void JSONTextOut::Int(int64_t value) {
    char* at = Room(24);
    used = static_cast<size_t>(std::to_chars(at, at + 24, value).ptr - buffer.data());
}

void JSONTextOut::String(std::string_view text) {
    static const char Hex[] = "0123456789abcdef";
    Put('"');
    size_t plainStart = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        // Plain bytes are copied as one run when an escape interrupts them: a"b puts a, then \",
        // then b.
        Put(text.substr(plainStart, i - plainStart));
        plainStart = i + 1;
        switch (c) {
            case '"': Put("\\\""); break;
            case '\\': Put("\\\\"); break;
            case '\n': Put("\\n"); break;
            case '\t': Put("\\t"); break;
            case '\r': Put("\\r"); break;
            case '\b': Put("\\b"); break;
            case '\f': Put("\\f"); break;
            default:
                Put("\\u00");
                Put(Hex[c >> 4]);
                Put(Hex[c & 15]);
        }
    }
    Put(text.substr(plainStart));
    Put('"');
}

namespace JSONText {

void AppendFloat(std::string& out, float value) {
    JSONTextOut text;
    text.Float(value);
    out += text.Take();
}

void AppendString(std::string& out, std::string_view text) {
    JSONTextOut json;
    json.String(text);
    out += json.Take();
}

}  // namespace JSONText
