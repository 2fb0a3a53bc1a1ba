#pragma once
// The two name tables a document uses: spline component member names and
// texture "type" strings.
#include "document/EnumMapper.h"

extern const EnumMapper<char> SplineComponentNames;  // SplineComponentType codes
extern const EnumMapper<char> TextureFormatNames;    // TextureFormat codes 0 to 3
