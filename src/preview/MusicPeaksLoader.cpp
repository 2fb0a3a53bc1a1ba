#include "preview/MusicPeaksLoader.h"

#include "platform/Mp3Decoder.h"

MusicPeaksLoader::~MusicPeaksLoader() { Stop(); }

void MusicPeaksLoader::Stop() {
    abandon = true;
    Wait();
}

void MusicPeaksLoader::Wait() {
    if (worker.joinable()) worker.join();
}

void MusicPeaksLoader::Load(const std::string& path) {
    Stop();
    abandon = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        peaks.reset();  // the old outline belongs to music that is gone
        failure.clear();
    }
    worker = std::thread([this, path] {
        auto built = std::make_shared<MusicPeaks>();
        std::string error;
        const bool decoded = Mp3Decoder::Decode(
            path,
            [this, &built](const int16_t* samples, size_t frames, int channels, int rateHz) {
                // The first samples, or a stream that changes its rate (which
                // the player would not play in time either): start afresh.
                if (built->SampleRateHz() != rateHz) built = std::make_shared<MusicPeaks>(rateHz);
                built->Add(samples, frames, channels);
                return !abandon.load();
            },
            error);
        if (abandon) return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (decoded) peaks = std::move(built);
            else failure = error;
        }
        if (decoded && ready) ready();
    });
}

std::shared_ptr<const MusicPeaks> MusicPeaksLoader::Peaks() const {
    std::lock_guard<std::mutex> lock(mutex);
    return peaks;
}

std::string MusicPeaksLoader::Failure() const {
    std::lock_guard<std::mutex> lock(mutex);
    return failure;
}
