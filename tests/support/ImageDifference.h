#pragma once
// How far apart two pictures of the same size are, in the two measures the
// golden-image tests bound: the mean difference of a channel (drift over the
// whole picture) and the share of pixels with a channel off by more than a
// threshold (something drawn in a different place).
#include <string>

#include "system/RgbImage.h"

struct ImageDifference {
    static constexpr int FarThreshold = 32;  // of 255
    // The bounds of the golden-frame tests. Other drivers and versions round
    // differently; a misplaced object exceeds these.
    static constexpr double GoldenMaxMeanChannelDifference = 2.0;
    static constexpr double GoldenMaxFarPixelShare = 0.01;

    bool sameSize = false;
    double meanChannelDifference = 0.0;  // 0 to 255
    double farPixelShare = 0.0;          // 0 to 1

    static ImageDifference Between(const RgbImage& a, const RgbImage& b);
    // Same size, mean difference up to maxMean and far pixels up to maxFarShare.
    bool Within(double maxMean, double maxFarShare) const;
    // Within the golden-frame tests' bounds.
    bool WithinGoldenTolerance() const {
        return Within(GoldenMaxMeanChannelDifference, GoldenMaxFarPixelShare);
    }
    std::string Describe() const;
};
