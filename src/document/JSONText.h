#pragma once
// Appends JSON tokens to a text: numbers in their shortest form, text escaped
// as JSON requires. It knows nothing of layout or of documents; the writer
// decides where members and line breaks go.
#include <cstdint>
#include <string>
#include <string_view>

namespace JSONText {

// The shortest decimal that reads back to the same 32-bit float, without a
// decimal point for whole numbers. Infinities, which JSON cannot name, become
// a number that overflows a float (1e39); a NaN, which no document can hold,
// becomes 0.
void AppendFloat(std::string& out, float value);
void AppendInt(std::string& out, int64_t value);
// A quoted JSON string: quote, backslash and control bytes escaped, every other
// byte (UTF-8 included) as it is.
void AppendString(std::string& out, std::string_view text);

}  // namespace JSONText
