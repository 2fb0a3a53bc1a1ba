#pragma once
// Writes an MP3 of digital silence without an encoder: MPEG-1 Layer III
// frames, mono at 44100 Hz and 32 kbit/s, whose side information is all zero
// (no main data: every granule decodes to zeros). Frames are padded as the
// bit rate asks, so players that estimate the length from the file size find
// the same length as those that count frames.
#include <string>

namespace SilentMp3 {

constexpr int SampleRateHz = 44100;
constexpr int SamplesPerFrame = 1152;

// The file's bytes for at least seconds of silence (whole frames).
std::string Make(double seconds);

// False with the reason in error when path cannot be written.
bool Write(const std::string& path, double seconds, std::string& error);

}  // namespace SilentMp3
