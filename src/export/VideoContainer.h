#pragma once
// The video files the export makes, told apart by the output's ending (or
// named with --container), with the codecs ffmpeg encodes each with, and
// whether each can be written as a stream into a pipe.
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

// The container named "mp4", "mkv" or "webm", or -1 for none.
int VideoContainerNamed(const std::string& name);
// "mp4", "mkv" or "webm"; "" for none.
std::string VideoContainerName(int container);
// What to call it in messages: "MP4", "Matroska", "WebM".
const char* VideoContainerTitle(int container);

// True when ffmpeg can write the container front to back into a pipe:
// Matroska and WebM can; MP4 cannot, as its index is written last, at the start.
bool CanStream(int container);

// ffmpeg's name for the container's format, for outputs whose name does not
// end in the container's ending (an unfinished file); null for none.
const char* MuxerName(int container);

// ffmpeg's output options for the video stream and for the audio stream.
std::vector<std::string> VideoCodecArguments(int container);
std::vector<std::string> AudioCodecArguments(int container);
