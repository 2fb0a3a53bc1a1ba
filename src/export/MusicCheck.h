#pragma once
// Finds out before a video export whether the music can be decoded, by having
// ffmpeg decode it all and stop at the first error, so that a broken file
// gives one message with the decoder's reason and a silent video instead of
// ffmpeg's raw output and no video. ffmpeg's own output is read, never shown.
#include <string>

namespace MusicCheck {

// True when ffmpeg decodes every frame of the audio file at path; otherwise
// false with reason holding the decoder's last message (or what kept ffmpeg
// from running).
bool Decodes(const std::string& path, std::string& reason);

}  // namespace MusicCheck
