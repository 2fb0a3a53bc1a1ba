#pragma once
// The lines that tell an author where in a file a message is about, written
// the way compilers write them ("demo.vtr:4:7: what"), so editors can jump
// there. A message names its place on the line after its own text; readers
// that show places first (the preview's problems panel) move those lines up.
// Nothing here reads files or knows JSON.
#include <string>
#include <string_view>

#include "document/TextLines.h"

namespace PlaceLines {

// "file:line:column: what".
std::string Format(std::string_view file, TextPosition position, std::string_view what);

// True when line begins like Format's lines: a name without blanks, then
// ":line:column: " with line and column numbers.
bool IsPlace(std::string_view line);

// A message whose second line is a place, with its first line moved after the
// rest ("place\nquote\nmessage"); any other text unchanged.
std::string PlacesFirst(std::string_view message);

}  // namespace PlaceLines
