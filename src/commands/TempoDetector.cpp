/*
 * Turns a stream of mono samples into onset times and those into one tempo. Feed cuts the stream
 * into hops for aubio and collects onset seconds in onsets; BeatsPerMinute then scans candidate
 * tempos coarsely with Fit and refines one of them with BestNear. DetectFile drives both from
 * decoded MP3 blocks.
 */
#include "commands/TempoDetector.h"

#include <aubio/aubio.h>

#include <cmath>
#include <complex>
#include <memory>

#include "platform/Mp3Decoder.h"

namespace {

constexpr unsigned HopSamples = 256;
constexpr unsigned WindowSamples = 1024;
constexpr size_t FewestOnsets = 8;
constexpr double CoarseStepBpm = 0.05;
constexpr double FineStepBpm = 0.002;
// A fit peak is about 60 / seconds BPM wide: the coarse step lands on its flank.
constexpr double RefineRadiusBpm = 1.0;
// Within this share of the best fit, a slower tempo is taken over a faster one.
constexpr double EqualFit = 0.9;

// How well onsets line up on a grid of this tempo: 1 when every one does.
double Fit(const std::vector<double>& onsets, double bpm) {
    // Each onset becomes a unit vector whose angle turns once per beat. At 120 BPM, onsets 0.5 s
    // apart share one angle and add up to a fit of 1, while onsets 0.25 s apart alternate between
    // opposite angles and cancel. Only the magnitude counts, so the first beat may fall anywhere.
    // The list must not be empty.
    const double radiansPerSecond = 2 * M_PI * bpm / 60;
    std::complex<double> sum = 0;
    for (double t : onsets) sum += std::polar(1.0, radiansPerSecond * t);
    return std::abs(sum) / double(onsets.size());
}

// The best fit within radius of around, at step.
double BestNear(const std::vector<double>& onsets, double around, double radius, double step) {
    double best = around;
    double bestFit = -1;
    for (double bpm = around - radius; bpm <= around + radius; bpm += step) {
        const double fit = Fit(onsets, bpm);
        if (fit > bestFit) {
            bestFit = fit;
            best = bpm;
        }
    }
    return best;
}

}  // namespace

struct TempoDetector::Aubio {
    aubio_onset_t* onset;
    fvec_t* input;
    fvec_t* output;
};

TempoDetector::TempoDetector(int sampleRateHz)
    : aubio(new Aubio{new_aubio_onset("default", WindowSamples, HopSamples, unsigned(sampleRateHz)),
                      new_fvec(HopSamples), new_fvec(1)}) {}

TempoDetector::~TempoDetector() {
    if (aubio->onset) del_aubio_onset(aubio->onset);
    del_fvec(aubio->input);
    del_fvec(aubio->output);
    delete aubio;
}

void TempoDetector::Feed(const float* samples, size_t count) {
    if (!aubio->onset) return;
    pending.insert(pending.end(), samples, samples + count);
    size_t used = 0;
    // Only whole hops go to aubio; the rest waits in pending for the next call. With 1000 samples,
    // three hops use 768 and 232 stay.
    for (; used + HopSamples <= pending.size(); used += HopSamples) {
        for (unsigned k = 0; k < HopSamples; ++k) aubio->input->data[k] = pending[used + k];
        aubio_onset_do(aubio->onset, aubio->input, aubio->output);
        if (aubio->output->data[0] != 0) onsets.push_back(aubio_onset_get_last_s(aubio->onset));
    }
    pending.erase(pending.begin(), pending.begin() + long(used));
}

double TempoDetector::BeatsPerMinute() const {
    if (onsets.size() < FewestOnsets) return 0;
    std::vector<std::pair<double, double>> fits;  // tempo, fit
    double bestFit = 0;
    // The best fit must be known before a tempo can be chosen, hence two passes. The second goes
    // upwards and stops at the first tempo near the best: clicks 0.75 s apart fit both 80 and 160
    // BPM, and 80 is met first.
    for (double bpm = SlowestBpm; bpm < FastestBpm; bpm += CoarseStepBpm) {
        fits.emplace_back(bpm, Fit(onsets, bpm));
        bestFit = std::max(bestFit, fits.back().second);
    }
    for (const auto& [bpm, fit] : fits)
        if (fit >= EqualFit * bestFit) return BestNear(onsets, bpm, RefineRadiusBpm, FineStepBpm);
    return 0;
}

bool TempoDetector::DetectFile(const std::string& path, double& bpm, std::string& error) {
    std::unique_ptr<TempoDetector> detector;
    std::vector<float> mono;
    const bool decoded = Mp3Decoder::Decode(
        path,
        [&](const int16_t* samples, size_t frames, int channels, int sampleRateHz) {
            // The sample rate is known only once the first block arrives; a file that yields no
            // block leaves detector null and the tempo 0.
            if (!detector) detector = std::make_unique<TempoDetector>(sampleRateHz);
            mono.resize(frames);
            for (size_t f = 0; f < frames; ++f) {
                float sum = 0;
                for (int c = 0; c < channels; ++c) sum += samples[f * size_t(channels) + size_t(c)];
                mono[f] = sum / (32768.0f * float(channels));
            }
            detector->Feed(mono.data(), frames);
            return true;
        },
        error);
    bpm = decoded && detector ? detector->BeatsPerMinute() : 0;
    return decoded;
}
