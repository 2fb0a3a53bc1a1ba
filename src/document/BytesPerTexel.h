#pragma once
// The size of one texel of a texture format as it is stored in pixel data.
#include <cstdint>

// 0 for a code that names no format (the -1 of an unknown document "type").
int32_t BytesPerTexel(int32_t format);
