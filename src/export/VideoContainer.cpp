/*
 * Keeps what the export knows about each video format in one table, indexed by the VideoContainer
 * value. VideoContainerOf and VideoContainerNamed search it for a path's ending or a bare name;
 * the other functions look up a row by the number found. An unknown container is -1, and each
 * lookup checks the range first, so -1 gives an empty, false or null result instead of reading
 * outside the table.
 */
#include "export/VideoContainer.h"

namespace {

// The ending includes its dot, which the name functions skip with + 1, so ".mkv" also yields
// "mkv". The option lists hold one argument per string, so a flag and its value are separate
// entries.
struct ContainerRow {
    const char* ending;
    const char* title;
    bool streams;
    const char* muxer;
    std::vector<std::string> video;
    std::vector<std::string> audio;
};

// High quality by default; a capture is usually re-encoded by whoever hosts it.
const ContainerRow Containers[] = {
    {".mp4",
     "MP4",
     false,
     "mp4",
     {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p", "-movflags",
      "+faststart"},
     {"-c:a", "aac", "-b:a", "192k"}},
    {".mkv",
     "Matroska",
     true,
     "matroska",
     {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-pix_fmt", "yuv420p"},
     {"-c:a", "copy"}},
    {".webm",
     "WebM",
     true,
     "webm",
     {"-c:v", "libvpx-vp9", "-crf", "24", "-b:v", "0", "-deadline", "good", "-cpu-used", "4",
      "-row-mt", "1", "-pix_fmt", "yuv420p"},
     {"-c:a", "libopus", "-b:a", "160k"}},
};
// This checks the number of rows only. Their order must also follow the enum, because its values
// are the indexes.
static_assert(sizeof(Containers) / sizeof(Containers[0]) == VideoContainerCount,
              "one row per video container");

// The comparison is case-sensitive, so "clip.MP4" does not match ".mp4". The size test comes first
// because compare would throw on a start position that wrapped around for a shorter text.
bool EndsWith(const std::string& text, const char* ending) {
    std::string tail(ending);
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

bool IsVideoContainer(int container) { return container >= 0 && container < VideoContainerCount; }

}  // namespace

int VideoContainerOf(const std::string& path) {
    for (int container = 0; container < VideoContainerCount; ++container)
        if (EndsWith(path, Containers[container].ending)) return container;
    return -1;
}

int VideoContainerNamed(const std::string& name) {
    for (int container = 0; container < VideoContainerCount; ++container)
        if (name == Containers[container].ending + 1) return container;
    return -1;
}

std::string VideoContainerName(int container) {
    return IsVideoContainer(container) ? Containers[container].ending + 1 : "";
}

const char* VideoContainerTitle(int container) {
    return IsVideoContainer(container) ? Containers[container].title : "";
}

bool CanStream(int container) {
    return IsVideoContainer(container) && Containers[container].streams;
}

// The muxer can differ from the ending: ".mkv" gives "matroska". Check for null before building a
// std::string from the result.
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
