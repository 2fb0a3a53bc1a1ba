#pragma once
// Writes an MP3 of digital silence without an encoder: MPEG-1 Layer III
// frames, mono at 48000 Hz and 32 kbit/s, whose side information is all zero
// (no main data: every granule decodes to zeros). At that rate every frame is
// exactly 96 bytes, so readers that estimate the length from the file's size
// or its first frame (ffmpeg, SDL_mixer) find the same length as those that
// count frames.
#include <string>

namespace SilentMp3 {

constexpr int SampleRateHz = 48000;
constexpr int SamplesPerFrame = 1152;

// The file's bytes for at least seconds of silence (whole frames).
std::string Make(double seconds);

// False with the reason in error when path cannot be written.
bool Write(const std::string& path, double seconds, std::string& error);

}  // namespace SilentMp3
