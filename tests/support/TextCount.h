#pragma once
// How often a fragment occurs in a program's log, for checks that a message
// appears exactly once.
#include <cstddef>
#include <string>

inline size_t CountOf(const std::string& text, const std::string& fragment) {
    size_t count = 0;
    for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1))
        ++count;
    return count;
}
