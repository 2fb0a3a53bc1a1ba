/*
 * Walks two pictures channel by channel, gathers a mean difference and a share of far pixels, and
 * judges or describes the pair from those.
 */
#include "support/ImageDifference.h"

#include <cstdio>
#include <cstdlib>

ImageDifference ImageDifference::Between(const RgbImage& a, const RgbImage& b) {
    ImageDifference difference;
    difference.sameSize =
        a.widthPx == b.widthPx && a.heightPx == b.heightPx && a.IsWellFormed() && b.IsWellFormed();
    // The measures stay 0 here, so sameSize alone makes Within refuse the pair.
    if (!difference.sameSize) return difference;
    long long total = 0, farPixels = 0;
    const size_t pixelCount = a.pixels.size() / RgbImage::BytesPerPixel;
    for (size_t pixel = 0; pixel < pixelCount; ++pixel) {
        bool far = false;
        for (int channel = 0; channel < RgbImage::BytesPerPixel; ++channel) {
            size_t at = pixel * RgbImage::BytesPerPixel + channel;
            int delta = std::abs(int(a.pixels[at]) - int(b.pixels[at]));
            total += delta;
            far = far || delta > FarThreshold;
        }
        // Counts a pixel once however many channels are far. For two pixels where a single channel
        // differs by 33, the mean is 33 / 6 = 5.5 and the share 1 / 2.
        farPixels += far;
    }
    difference.meanChannelDifference = double(total) / double(a.pixels.size());
    difference.farPixelShare = double(farPixels) / double(pixelCount);
    return difference;
}

bool ImageDifference::Within(double maxMean, double maxFarShare) const {
    return sameSize && meanChannelDifference <= maxMean && farPixelShare <= maxFarShare;
}

std::string ImageDifference::Describe() const {
    if (!sameSize) return "the pictures differ in size";
    char text[128];
    std::snprintf(text, sizeof(text),
                  "mean channel difference %.3f, %.2f%% of pixels off by more than %d",
                  meanChannelDifference, 100.0 * farPixelShare, FarThreshold);
    return text;
}
