/*
 * Writes place lines and knows them again by their shape alone. IsPlace moves one cursor along the
 * line, partly through SkipNumber, and PlacesFirst reorders a message only when IsPlace accepts
 * its second line.
 */
#include "document/PlaceLines.h"

namespace PlaceLines {

namespace {

// Reads ":digits" at at; false when there is no digit.
bool SkipNumber(std::string_view line, size_t& at) {
    if (at >= line.size() || line[at] != ':') return false;
    size_t digits = ++at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    return at > digits;
}

}  // namespace

std::string Format(std::string_view file, TextPosition position, std::string_view what) {
    std::string line(file);
    line += ':' + std::to_string(position.line) + ':' + std::to_string(position.column) + ": ";
    line += what;
    return line;
}

bool IsPlace(std::string_view line) {
    size_t at = 0;
    while (at < line.size() && line[at] != ':' && line[at] != ' ' && line[at] != '\t') ++at;
    if (at == 0) return false;
    // In "a.vtr:4:7: x" the cursor goes from 5 to 7 to 9, where ": " must stand.
    return SkipNumber(line, at) && SkipNumber(line, at) && line.substr(at, 2) == ": ";
}

std::string PlacesFirst(std::string_view message) {
    const size_t firstEnd = message.find('\n');
    // npos is tested first: npos + 1 wraps to 0, which would examine the first line instead.
    if (firstEnd == std::string_view::npos || !IsPlace(message.substr(firstEnd + 1)))
        return std::string(message);
    std::string moved(message.substr(firstEnd + 1));
    moved += '\n';
    moved += message.substr(0, firstEnd);
    return moved;
}

}  // namespace PlaceLines
