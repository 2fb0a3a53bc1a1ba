/*
 * Finds lines by scanning, with a checkpoint at the start of each block so that a look-up need not
 * start at the beginning. The constructor and PositionOf both count with EndsLine, which keeps
 * their line numbers in agreement. Quote builds on PositionOf to find the start of its line. The
 * text is held as a view, so its owner must outlive this object.
 */
#include "document/TextLines.h"

#include <algorithm>

TextLines::TextLines(std::string_view source) : text(source) {
    blocks.reserve(text.size() / BlockBytes + 1);
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        // Recorded before the byte itself is examined: a line end on a block's first byte still
        // belongs to the line it ends.
        if (at % BlockBytes == 0) blocks.push_back({line, lineStart});
        if (EndsLine(at)) {
            ++line;
            lineStart = at + 1;
        }
    }
    // Empty text gets one entry too, so blocks.size() - 1 in PositionOf cannot wrap.
    if (blocks.empty()) blocks.push_back({1, 0});
}

bool TextLines::EndsLine(size_t at) const {
    // A CR followed by an LF is one line end, counted at the LF.
    return text[at] == '\n' ||
           (text[at] == '\r' && (at + 1 == text.size() || text[at + 1] != '\n'));
}

TextPosition TextLines::PositionOf(size_t offset) const {
    offset = std::min(offset, text.size());
    // The end of a 2048-byte text gives 2048 / 1024 = 2, but only blocks 0 and 1 exist; the limit
    // picks block 1.
    const size_t block = std::min(offset / BlockBytes, blocks.size() - 1);
    size_t line = blocks[block].line;
    size_t lineStart = blocks[block].lineStart;
    for (size_t at = block * BlockBytes; at < offset; ++at) {
        if (EndsLine(at)) {
            ++line;
            lineStart = at + 1;
        }
    }
    return {line, offset - lineStart + 1};
}

std::string TextLines::Quote(size_t offset) const {
    offset = std::min(offset, text.size());
    // Inverts column = offset - lineStart + 1.
    const size_t lineStart = offset + 1 - PositionOf(offset).column;
    size_t lineEnd = lineStart;
    while (lineEnd < text.size() && text[lineEnd] != '\n' && text[lineEnd] != '\r') ++lineEnd;

    // The part shown: the whole line, or QuoteWidth bytes with offset near the middle.
    size_t first = lineStart;
    size_t last = lineEnd;
    if (lineEnd - lineStart > QuoteWidth) {
        // Example: offset 190 in a 200-byte line starting at 0 gives first = 158 and last = 200;
        // the last step moves first back to 136, so 64 bytes are still shown.
        first = offset > lineStart + QuoteWidth / 2 ? offset - QuoteWidth / 2 : lineStart;
        last = std::min(lineEnd, first + QuoteWidth);
        first = std::min(first, last - QuoteWidth);
    }
    std::string quoted = first > lineStart ? "..." : "";
    std::string caret(quoted.size(), ' ');
    for (size_t at = first; at < last; ++at) {
        const char c = text[at];
        quoted += c == '\t' ? ' ' : (c >= 0x20 && c < 0x7f ? c : '?');
    }
    if (last < lineEnd) quoted += "...";
    // The caret line already holds three spaces if the quote opens with an ellipsis, so only the
    // distance from first is added.
    caret.append(offset - first, ' ');
    caret += '^';
    return quoted + '\n' + caret;
}
