/*
 * Reduces decoded samples to one peak per block of frames, then answers questions of length and
 * loudness from those blocks alone. Add takes chunks of any size, since an unfinished block is
 * carried on in the next call.
 */
#include "preview/MusicPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

void MusicPeaks::Add(const int16_t* samples, size_t frames, int channels) {
    if (channels <= 0) return;
    for (size_t frame = 0; frame < frames; ++frame) {
        if (framesInLastBlock == FramesPerBlock) {
            blockPeaks.push_back(0.0f);
            framesInLastBlock = 0;
        }
        // Widened to int before abs, so -32768 gives 32768 and a peak of exactly 1.
        int loudest = 0;
        for (int channel = 0; channel < channels; ++channel)
            loudest = std::max(loudest, std::abs(static_cast<int>(samples[channel])));
        samples += channels;
        blockPeaks.back() = std::max(blockPeaks.back(), static_cast<float>(loudest) / 32768.0f);
        ++framesInLastBlock;
    }
}

double MusicPeaks::LengthInSeconds() const {
    if (sampleRateHz <= 0 || blockPeaks.empty()) return 0.0;
    const double frames =
        static_cast<double>((blockPeaks.size() - 1) * FramesPerBlock + framesInLastBlock);
    return frames / sampleRateHz;
}

float MusicPeaks::PeakBetween(double fromSeconds, double toSeconds) const {
    if (sampleRateHz <= 0 || blockPeaks.empty() || !(toSeconds > fromSeconds)) return 0.0f;
    const double blocksPerSecond = static_cast<double>(sampleRateHz) / FramesPerBlock;
    const double count = static_cast<double>(blockPeaks.size());
    // At 44100 Hz, 0.010 to 0.012 s is 6.89 to 8.27 blocks: floor and ceil give blocks 6, 7 and 8.
    // Clamping comes before the casts, as a negative double has no size_t value.
    const double first = std::clamp(std::floor(fromSeconds * blocksPerSecond), 0.0, count);
    const double end = std::clamp(std::ceil(toSeconds * blocksPerSecond), 0.0, count);
    float peak = 0.0f;
    for (size_t block = static_cast<size_t>(first); block < static_cast<size_t>(end); ++block)
        peak = std::max(peak, blockPeaks[block]);
    return peak;
}
