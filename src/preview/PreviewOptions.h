#pragma once
// The preview's command line after "preview" (or "--preview"): the
// production's folder and a table of options, each with a parser for its
// value, so that more can be added in one row. It checks values; it opens
// nothing.
#include <string>
#include <vector>

#include "app/QualityOptions.h"

struct PreviewOptions {
    int widthPx = 1280;  // --size WxH: the window's first size
    int heightPx = 720;
    float startInBeats = 0.0f;   // --beat B
    QualityOptions quality;      // --anisotropy, --shadow-size, --samples, --quality
    std::string folder;          // FOLDER; empty: the working folder
    std::string controlAddress;  // --control ADDRESS: a port or a socket path; empty for none
};

// False with a one-line reason in error on an unknown option, a missing value
// or a value out of range; options keeps the values parsed before it.
bool ParsePreviewOptions(const std::vector<std::string>& arguments, PreviewOptions& options,
                         std::string& error);

// The help: usage, options and an example, several lines ending in a newline.
const char* PreviewUsage();
