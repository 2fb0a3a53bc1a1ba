#include "export/VideoContainer.h"

namespace {

struct ContainerRow {
    const char* ending;
    const char* muxer;
    std::vector<std::string> video;
    std::vector<std::string> audio;
};

// High quality by default; a capture is usually re-encoded by whoever hosts it.
const ContainerRow Containers[] = {
    {".mp4",
     "mp4",
     {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p", "-movflags",
      "+faststart"},
     {"-c:a", "aac", "-b:a", "192k"}},
    {".mkv",
     "matroska",
     {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"},
     {"-c:a", "copy"}},
    {".webm",
     "webm",
     {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good", "-cpu-used", "4",
      "-row-mt", "1", "-pix_fmt", "yuv420p"},
     {"-c:a", "libopus", "-b:a", "160k"}},
};
static_assert(sizeof(Containers) / sizeof(Containers[0]) == VideoContainerCount,
              "one row per video container");

bool EndsWith(const std::string& text, const char* ending) {
    std::string tail(ending);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int VideoContainerOf(const std::string& path) {
    for (int container = 0; container < VideoContainerCount; ++container)
        if (EndsWith(path, Containers[container].ending)) return container;
    return -1;
}

const char* MuxerName(int container) {
    return container >= 0 && container < VideoContainerCount ? Containers[container].muxer
                                                             : nullptr;
}

std::vector<std::string> VideoCodecArguments(int container) {
    return container >= 0 && container < VideoContainerCount ? Containers[container].video
                                                             : std::vector<std::string>();
}

std::vector<std::string> AudioCodecArguments(int container) {
    return container >= 0 && container < VideoContainerCount ? Containers[container].audio
                                                             : std::vector<std::string>();
}
