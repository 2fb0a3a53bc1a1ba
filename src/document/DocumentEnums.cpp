#include "document/DocumentEnums.h"

#include <iterator>

#include "animation/SplineComponentType.h"
#include "render/TextureFormat.h"

namespace {

// Row order is the document format's: "beat_spike_intensity" stands before
// "beat_spike_frequency" although its code is larger.
constexpr EnumMapperRow<char> SplineComponentRows[] = {
    {"base", SplineBase},
    {"noise", SplineNoise},
    {"beat_spike_intensity", SplineBeatSpikeIntensity},
    {"beat_spike_frequency", SplineBeatSpikeFrequency},
    {"beat_quantizer", SplineBeatQuantizer},
    {"", EnumMapper<char>::EndValue},
};
static_assert(std::size(SplineComponentRows) == SplineComponentCount + 1,
              "one row per spline component");

// Only the colour formats have document names; the depth format has none.
constexpr EnumMapperRow<char> TextureFormatRows[] = {
    {"RGBA8", RGBA8},
    {"RGBA16", RGBA16},
    {"RGBA16F", RGBA16F},
    {"RGBA32F", RGBA32F},
    {"", EnumMapper<char>::EndValue},
};
static_assert(std::size(TextureFormatRows) == Depth32F + 1, "one row per colour texture format");

}  // namespace

const EnumMapper<char> SplineComponentNames(SplineComponentRows);
const EnumMapper<char> TextureFormatNames(TextureFormatRows);
