#pragma once
// Decodes an MP3 file to 16-bit samples with libmpg123, handing them on in
// pieces as they come, so that a whole track never sits in memory at once.
// Gapless decoding is on: the encoder's leading silence is dropped, so sample
// 0 is the moment the player's music begins. Safe to run on a worker thread
// (each call has its own decoder); it plays nothing and logs nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Mp3Decoder {

// Interleaved frames of channels channels at sampleRateHz; returning false
// stops the decoding early (the caller gave up).
using Consumer =
    std::function<bool(const int16_t* samples, size_t frames, int channels, int sampleRateHz)>;

// Decodes the regular file at path through consume. False with a sentence in
// error when it is missing, not a regular file (a named pipe is never waited
// on), or not MP3; decoding stopped by the consumer is no error.
bool Decode(const std::string& path, const Consumer& consume, std::string& error);

}  // namespace Mp3Decoder
