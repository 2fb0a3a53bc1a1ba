#pragma once
// Numbers given on the command line, read strictly: digits only (no sign, no
// spaces), so a typing slip is refused rather than read as something else.
#include <string>

// A whole decimal number from low to high.
bool ParseWholeArgument(const std::string& text, int low, int high, int& value);

// "WxH", each side a whole number from 1 to maxSide.
bool ParseSizeArgument(const std::string& text, int maxSide, int& widthPx, int& heightPx);
