#pragma once
// Turns byte offsets of a text into the line and column an editor shows, and
// quotes a line with a caret under a column, for messages about a document.
// Lines and columns count from 1, columns in bytes; a line ends at LF, CR LF
// or a lone CR. Building it reads the text once and keeps a line number per
// block of the text, so each later look-up reads at most one block; it is made
// only when a message needs it, never while a document loads cleanly.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TextPosition {
    size_t line = 1;
    size_t column = 1;
};

class TextLines {
public:
    // Longest part of a line that Quote shows, ellipses aside.
    static constexpr size_t QuoteWidth = 64;

    explicit TextLines(std::string_view source);

    // An offset past the end counts as the end of the text.
    TextPosition PositionOf(size_t offset) const;

    // Two lines: the line holding offset (cut around it when it is long, the
    // cut ends shown as "..."; bytes that are not printable ASCII shown as
    // '?', a tab as a space, so one byte is one column) and, below it, a
    // caret under offset's column.
    std::string Quote(size_t offset) const;

private:
    static constexpr size_t BlockBytes = 1024;

    struct BlockStart {
        size_t line;       // the line the block's first byte is on
        size_t lineStart;  // where that line begins
    };

    bool EndsLine(size_t at) const;

    std::string_view text;
    std::vector<BlockStart> blocks;  // one per BlockBytes of text
};
