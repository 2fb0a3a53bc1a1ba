#pragma once
// Numbers given on the command line, read strictly: digits only (no sign, no
// spaces), so a typing slip is refused rather than read as something else.
#include <optional>
#include <string>

// A whole decimal number from low to high.
bool ParseWholeArgument(const std::string& text, int low, int high, int& value);

// The largest side in pixels a size argument may ask for: the largest texture
// common drivers make.
constexpr int MaxSidePx = 16384;

// "WxH", each side a whole number from 1 to maxSide.
bool ParseSizeArgument(const std::string& text, int maxSide, int& widthPx, int& heightPx);

// A finite decimal number, all of the text (a beat: "16.5"); value is set only when it is one.
bool ParseBeatArgument(const std::string& text, std::optional<float>& value);
