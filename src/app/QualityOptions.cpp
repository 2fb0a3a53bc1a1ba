/*
 * Turns quality arguments into renderer settings in two steps. ParseQualityOption looks at one
 * argument position at a time and records what was given in a QualityOptions; Resolve later lays
 * those records over the defaults of RenderQuality. Nothing is merged while parsing, so a preset
 * and a single setting may come in either order.
 */
#include "app/QualityOptions.h"

#include "app/NumberArguments.h"

namespace {

struct WholeOption {
    const char* name;
    const char* what;  // for the error message
    int low;
    int high;
    // Says which member of QualityOptions receives the number, so a single parse call serves each
    // row of the table.
    int QualityOptions::*field;
};

const WholeOption wholeOptions[] = {
    {"--anisotropy", "anisotropy", RenderQuality::MinAnisotropy, RenderQuality::MaxAnisotropy,
     &QualityOptions::anisotropy},
    {"--shadow-size", "shadow map size", RenderQuality::MinShadowMapSize,
     RenderQuality::MaxShadowMapSize, &QualityOptions::shadowMapSize},
    {"--samples", "sample count", RenderQuality::MinSampleCount, RenderQuality::MaxSampleCount,
     &QualityOptions::sampleCount},
};

}  // namespace

RenderQuality QualityOptions::Resolve() const {
    RenderQuality quality;
    // The preset is applied before the single settings so that they can replace it: "--samples 4
    // --quality draft" first sets anisotropy 1, shadow size 1024 and 1 sample, then the nonzero
    // sampleCount turns the 1 into 4.
    if (draft) {
        quality.anisotropy = DraftAnisotropy;
        quality.shadowMapSize = DraftShadowMapSize;
        quality.sampleCount = DraftSampleCount;
    }
    if (anisotropy) quality.anisotropy = anisotropy;
    if (shadowMapSize) quality.shadowMapSize = shadowMapSize;
    if (sampleCount) quality.sampleCount = sampleCount;
    return quality;
}

QualityParse ParseQualityOption(const std::vector<std::string>& arguments, size_t& index,
                                QualityOptions& options, std::string& error) {
    const std::string& argument = arguments[index];
    const WholeOption* whole = nullptr;
    for (const WholeOption& candidate : wholeOptions)
        if (argument == candidate.name) whole = &candidate;
    if (!whole && argument != "--quality") return QualityParse::NotQuality;
    if (index + 1 >= arguments.size()) {
        error = argument + " needs a value";
        return QualityParse::Invalid;
    }
    // Leaves index on the value, so the caller's own loop step moves on to the argument after it.
    const std::string& value = arguments[++index];
    if (!whole) {
        if (value != "draft") {
            error = "Invalid quality \"" + value + "\": the only preset is draft";
            return QualityParse::Invalid;
        }
        options.draft = true;
        return QualityParse::Parsed;
    }
    if (!ParseWholeArgument(value, whole->low, whole->high, options.*(whole->field))) {
        error = std::string("Invalid ") + whole->what + " \"" + value +
                "\": expected a whole number from " + std::to_string(whole->low) + " to " +
                std::to_string(whole->high);
        return QualityParse::Invalid;
    }
    return QualityParse::Parsed;
}

const char* QualityUsage() {
    // The ranges and defaults are plain text here, so a change to the limits in RenderQuality or
    // to the Draft constants has to be repeated in these lines.
    return "  --anisotropy N   texture anisotropy, 1 (off) to 16 (default 8)\n"
           "  --shadow-size N  shadow map pixels per side, 256 to 8192 (default 2048)\n"
           "  --samples N      G-buffer samples, 1 to 8, at most what the driver allows "
           "(default 8)\n"
           "  --quality draft  anisotropy 1, shadow size 1024, 1 sample: for slow machines\n";
}
