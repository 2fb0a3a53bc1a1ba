#pragma once
// Decodes the standard base64 alphabet. Decoding ends at the first '=' or at
// the first character outside the alphabet (a space or a line break included).
#include <string>
#include <string_view>

// The decoded bytes; the string may hold zero bytes.
std::string Base64Decode(std::string_view text);
