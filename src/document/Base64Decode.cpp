#include "document/Base64Decode.h"

#include <cstdint>

namespace {

// The alphabet index of c, or -1 for a character that ends the data.
int32_t AlphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Appends the bytes of a group of four indices; count of them are real.
void AppendGroup(const uint32_t (&group)[4], size_t count, std::string& out) {
    const uint32_t bytes[3] = {(group[0] << 2) | (group[1] >> 4),
                               ((group[1] & 15) << 4) | (group[2] >> 2),
                               ((group[2] & 3) << 6) | group[3]};
    for (size_t i = 0; i + 1 < count; ++i) out.push_back(static_cast<char>(bytes[i] & 0xFF));
}

}  // namespace

std::string Base64Decode(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    uint32_t group[4] = {};
    size_t count = 0;
    for (char c : text) {
        int32_t index = AlphabetIndex(c);
        if (index < 0) break;
        group[count++] = static_cast<uint32_t>(index);
        if (count == 4) {
            AppendGroup(group, 4, out);
            group[0] = group[1] = group[2] = group[3] = 0;
            count = 0;
        }
    }
    // A partial group of k characters holds k - 1 whole bytes; a lone character none.
    if (count >= 2) AppendGroup(group, count, out);
    return out;
}
