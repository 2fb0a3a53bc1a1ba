#pragma once
// Writes each frame as frame_000000.png, frame_000001.png, ... into a folder
// (more digits from frame 1000000 on). Files of an earlier export are
// overwritten, never deleted.
#include <string>

#include "export/FrameWriter.h"

class PngFolderWriter : public FrameWriter {
public:
    explicit PngFolderWriter(std::string folder) : folder(std::move(folder)) {}

    // Makes the folder and the ones above it; false (logged) when that fails or
    // the path names something that is not a folder.
    static bool Prepare(const std::string& folder);
    static std::string FileName(int64_t frame);  // "frame_000042.png"

    bool WriteFrame(int64_t frame, const RgbImage& image) override;
    bool Finish() override { return true; }

private:
    std::string folder;
};
