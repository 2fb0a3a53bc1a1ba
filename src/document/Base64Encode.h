#pragma once
// Encodes bytes in the standard base64 alphabet, padded with "=" to a multiple
// of four characters, as one unbroken line: the inverse of Base64Decode.
#include <string>
#include <string_view>

void AppendBase64(std::string& out, std::string_view bytes);
