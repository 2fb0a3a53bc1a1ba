#pragma once
// Finds the tempo of music: aubio's onset detection marks where notes start,
// then the tempo is the beat period, between 60 and 200 BPM, on whose grid
// the onsets line up best (the magnitude of their sum as phases of that
// period). Where a tempo and its double fit equally, as a click track's do,
// the slower one wins. aubio's own beat tracker is not used: on click tracks
// it measured 87 BPM for 174 and skipped beats at 120 and 128.
#include <cstddef>
#include <string>
#include <vector>

class TempoDetector {
public:
    static constexpr double SlowestBpm = 60;
    static constexpr double FastestBpm = 200;

    explicit TempoDetector(int sampleRateHz);
    ~TempoDetector();
    TempoDetector(const TempoDetector&) = delete;
    TempoDetector& operator=(const TempoDetector&) = delete;

    // Mono samples in -1 to 1, in order, in pieces of any size.
    void Feed(const float* samples, size_t count);

    // The tempo, or 0 when the music has too few onsets to tell.
    double BeatsPerMinute() const;

    // The tempo of an MP3 file (its channels mixed); 0 when none is found.
    // False with the reason when the file does not decode.
    static bool DetectFile(const std::string& path, double& bpm, std::string& error);

private:
    struct Aubio;
    Aubio* aubio;
    std::vector<float> pending;  // samples waiting for a whole hop
    std::vector<double> onsets;  // seconds
};
