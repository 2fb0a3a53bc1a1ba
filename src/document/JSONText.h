#pragma once
// Writes JSON tokens into a growing text: numbers in their shortest form, text
// escaped as JSON requires. It knows nothing of layout or of documents; the
// writer decides where members and line breaks go. Small pieces are copied
// inline, without a library call each, as a document is made of many.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

class JSONTextOut {
public:
    // Writes into storage's memory (its text is dropped): a caller that writes
    // many texts in turn hands the same string back and pays no new memory.
    explicit JSONTextOut(std::string storage = {}) : buffer(std::move(storage)) {
        buffer.resize(buffer.capacity());
    }

    // Room for about bytes without growing.
    void Reserve(size_t bytes) {
        if (bytes > buffer.size()) buffer.resize(bytes);
    }

    template <size_t N>
    void Put(const char (&literal)[N]) {
        std::memcpy(Room(N - 1), literal, N - 1);
        used += N - 1;
    }
    void Put(std::string_view text) {
        if (text.empty()) return;
        std::memcpy(Room(text.size()), text.data(), text.size());
        used += text.size();
    }
    void Put(char c) {
        *Room(1) = c;
        ++used;
    }

    // The shortest decimal that reads back to the same 32-bit float, without a
    // decimal point for whole numbers. Infinities, which JSON cannot name,
    // become a number that overflows a float (1e39); a NaN, which no document
    // can hold, becomes 0.
    void Float(float value);
    void Int(int64_t value);
    // A quoted JSON string: quote, backslash and control bytes escaped, every
    // other byte (UTF-8 included) as it is.
    void String(std::string_view text);

    size_t Size() const { return used; }
    void Truncate(size_t size) { used = size < used ? size : used; }
    // The text written; the writer is empty afterwards.
    std::string Take();

private:
    char* Room(size_t bytes) {
        if (used + bytes > buffer.size()) Grow(used + bytes);
        return &buffer[used];
    }
    void Grow(size_t needed);

    std::string buffer;  // its size is the room; the text is the first used bytes
    size_t used = 0;
};

namespace JSONText {

// JSONTextOut's tokens appended to a string.
void AppendFloat(std::string& out, float value);
void AppendString(std::string& out, std::string_view text);

}  // namespace JSONText
