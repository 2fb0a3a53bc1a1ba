/*
 * Grows the string to its final length first, then fills it through a pointer, so text already in
 * it stays in front.
 */
#include "document/Base64Encode.h"

#include <cstdint>

// bytes must not view out itself, since the resize may move its storage.
void AppendBase64(std::string& out, std::string_view bytes) {
    static const char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* at = &out[start];
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *at++ = Alphabet[group >> 18];
        *at++ = Alphabet[(group >> 12) & 63];
        *at++ = Alphabet[(group >> 6) & 63];
        *at++ = Alphabet[group & 63];
    }
    // One or two bytes are left, padded with zero bits: the single byte "M" gives "TQ==", and two
    // bytes give three characters and one '='.
    const size_t rest = bytes.size() - i;
    if (rest == 0) return;
    uint32_t group = uint32_t(in[i]) << 16;
    if (rest == 2) group |= uint32_t(in[i + 1]) << 8;
    *at++ = Alphabet[group >> 18];
    *at++ = Alphabet[(group >> 12) & 63];
    *at++ = rest == 2 ? Alphabet[(group >> 6) & 63] : '=';
    *at++ = '=';
}
