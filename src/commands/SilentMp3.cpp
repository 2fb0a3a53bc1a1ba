#include "commands/SilentMp3.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// 144 × bit rate / sample rate bytes: a whole number, so no frame needs padding.
constexpr int FrameBytes = 96;
constexpr int SideInformationBytes = 17;  // mono
static_assert(144 * 32000 / SilentMp3::SampleRateHz == FrameBytes, "32 kbit/s at 48000 Hz");
static_assert(4 + SideInformationBytes <= FrameBytes,
              "a frame holds its header and side information");

// Sync, MPEG-1, Layer III, no CRC; 32 kbit/s (index 1), 48000 Hz (index 1),
// no padding; mono, original. The rest, side information included, is zero.
const unsigned char Header[4] = {0xFF, 0xFB, 0x14, 0xC4};

}  // namespace

namespace SilentMp3 {

std::string Make(double seconds) {
    const long frames = std::max(1L, long(std::ceil(seconds * SampleRateHz / SamplesPerFrame)));
    std::string frame(FrameBytes, '\0');
    frame.replace(0, 4, reinterpret_cast<const char*>(Header), 4);
    std::string out;
    out.reserve(size_t(frames) * FrameBytes);
    for (long i = 0; i < frames; ++i) out += frame;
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
