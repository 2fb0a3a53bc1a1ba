#include "commands/SilentMp3.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int BitRate = 32000;
// Bytes of a frame: 144 × bit rate / sample rate, 104.49 here; a padded frame has one more.
constexpr int FrameBytesTimesRate = 144 * BitRate;
constexpr int SideInformationBytes = 17;  // mono

// Header: sync, MPEG-1, Layer III, no CRC; 32 kbit/s (index 1), 44100 Hz
// (index 0); the padding bit; mono (channel mode 3).
void AppendFrame(std::string& out, bool padded) {
    const int bytes = FrameBytesTimesRate / SilentMp3::SampleRateHz + (padded ? 1 : 0);
    const size_t start = out.size();
    out.append(size_t(bytes), '\0');
    out[start] = char(0xFF);
    out[start + 1] = char(0xFB);
    out[start + 2] = char(0x10 | (padded ? 0x02 : 0x00));
    out[start + 3] = char(0xC4);  // mono, original: an ordinary mono frame
    static_assert(4 + SideInformationBytes <= FrameBytesTimesRate / SilentMp3::SampleRateHz,
                  "a frame holds its header and side information");
}

}  // namespace

namespace SilentMp3 {

std::string Make(double seconds) {
    const long frames = std::max(1L, long(std::ceil(seconds * SampleRateHz / SamplesPerFrame)));
    std::string out;
    out.reserve(size_t(frames) * 105);
    // The padding of frame i makes the first i + 1 frames as long as the bit rate says.
    long remainder = 0;
    for (long i = 0; i < frames; ++i) {
        remainder += FrameBytesTimesRate % SampleRateHz;
        const bool padded = remainder >= SampleRateHz;
        if (padded) remainder -= SampleRateHz;
        AppendFrame(out, padded);
    }
    return out;
}

bool Write(const std::string& path, double seconds, std::string& error) {
    const std::string bytes = Make(seconds);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "Cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        error = "Cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace SilentMp3
