#pragma once
// The video files the export makes, told apart by the output's ending, with
// the codecs ffmpeg encodes each with.
#include <string>
#include <vector>

enum VideoContainer : int {
    Mp4 = 0,   // ".mp4": H.264 and AAC, playable almost everywhere
    Mkv = 1,   // ".mkv": H.264 and the MP3 as it is
    Webm = 2,  // ".webm": VP9 and Opus, the only codecs WebM allows
    VideoContainerCount = 3,
};

// The container a path ends in, or -1 for none.
int VideoContainerOf(const std::string& path);

// ffmpeg's name for the container's format, for outputs whose name does not
// end in the container's ending (an unfinished file); null for none.
const char* MuxerName(int container);

// ffmpeg's output options for the video stream and for the audio stream.
std::vector<std::string> VideoCodecArguments(int container);
std::vector<std::string> AudioCodecArguments(int container);
