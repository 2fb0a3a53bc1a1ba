#pragma once
// The quality options every program that renders the production takes (the
// player, the preview and the exporter):
//   --anisotropy N    1 to 16, of mipmapped textures (default 8)
//   --shadow-size N   256 to 8192, pixels per side of the shadow map (default 2048)
//   --samples N       1 to 8, of the G-buffer, clamped to the driver (default 8)
//   --quality draft   anisotropy 1, shadow size 1024, 1 sample, for slow machines
// A setting given on its own wins over the preset, in whatever order they come.
#include <string>
#include <vector>

#include "render/RenderQuality.h"

struct QualityOptions {
    static constexpr int DraftAnisotropy = 1;
    static constexpr int DraftShadowMapSize = 1024;
    static constexpr int DraftSampleCount = 1;

    bool draft = false;
    int anisotropy = 0;     // 0 while not given
    int shadowMapSize = 0;  // 0 while not given
    int sampleCount = 0;    // 0 while not given

    // The settings the renderer gets: given values, else the preset's, else the defaults.
    RenderQuality Resolve() const;
};

enum class QualityParse {
    NotQuality,  // arguments[index] is not a quality option; nothing read
    Parsed,      // read; index is on the last argument read (the option's value)
    Invalid,     // a quality option with a missing or invalid value; error says why
};

// Reads the quality option at arguments[index], if it is one.
QualityParse ParseQualityOption(const std::vector<std::string>& arguments, size_t& index,
                                QualityOptions& options, std::string& error);

// Lines for a usage text, each starting with two spaces and ending in a newline.
const char* QualityUsage();
