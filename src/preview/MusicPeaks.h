#pragma once
// The loudness outline of the music, as the music lane draws it: the highest
// sample magnitude of every short block of the decoded track, kept so that the
// peak over any stretch of time (one pixel column at any zoom) is quick to
// find. Built once per load from decoded samples; it decodes nothing itself.
#include <cstddef>
#include <cstdint>
#include <vector>

class MusicPeaks {
public:
    static constexpr size_t FramesPerBlock = 64;  // about 1.5 ms at 44.1 kHz

    explicit MusicPeaks(int sampleRateHz = 0) : sampleRateHz(sampleRateHz) {}

    // Appends interleaved 16-bit frames of channels channels; a block's peak
    // is its loudest sample on any channel.
    void Add(const int16_t* samples, size_t frames, int channels);

    // The highest peak, 0 to 1, over the seconds [fromSeconds, toSeconds):
    // every block the stretch touches counts. 0 outside the music.
    float PeakBetween(double fromSeconds, double toSeconds) const;

    int SampleRateHz() const { return sampleRateHz; }
    double LengthInSeconds() const;
    bool Empty() const { return blockPeaks.empty(); }

private:
    int sampleRateHz;
    std::vector<float> blockPeaks;
    size_t framesInLastBlock = FramesPerBlock;  // the last block is full: the next frame opens one
};
