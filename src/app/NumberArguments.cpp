/*
 * Converts command-line text to numbers and returns false for text that does not fit the expected
 * form. A size is split at its first "x", and both halves go through the whole-number parser.
 */
#include "app/NumberArguments.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

bool ParseWholeArgument(const std::string& text, int low, int high, int& value) {
    // Nine digits give at most 999999999, which fits a 32-bit int, so the conversion cannot
    // overflow before the range check. Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    long parsed = std::strtol(text.c_str(), nullptr, 10);
    if (parsed < low || parsed > high) return false;
    value = static_cast<int>(parsed);
    return true;
}

bool ParseSizeArgument(const std::string& text, int maxSide, int& widthPx, int& heightPx) {
    size_t cross = text.find('x');
    if (cross == std::string::npos) return false;
    return ParseWholeArgument(text.substr(0, cross), 1, maxSide, widthPx) &&
           ParseWholeArgument(text.substr(cross + 1), 1, maxSide, heightPx);
}

bool ParseBeatArgument(const std::string& text, std::optional<float>& value) {
    // strtof would skip leading white space by itself, so it is refused before the call.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an older ERANGE
    // would refuse a good number.
    errno = 0;
    const float parsed = std::strtof(text.c_str(), &end);
    // strtof stops at the first character it cannot use: "16.5b" leaves end at "b" and is refused.
    // The finite check turns away "inf" and "nan", which strtof accepts.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(parsed)) return false;
    value = parsed;
    return true;
}
