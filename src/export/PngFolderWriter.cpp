#include "export/PngFolderWriter.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "export/PngEncoder.h"
#include "system/Logger.h"

bool PngFolderWriter::Prepare(const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error)) {
        LOG_ERROR("Cannot make the output folder %s: %s", folder.c_str(),
                  error ? error.message().c_str() : "a file of that name is in the way");
        return false;
    }
    if (access(folder.c_str(), W_OK) != 0) {
        LOG_ERROR("Cannot write into the output folder %s", folder.c_str());
        return false;
    }
    return true;
}

std::string PngFolderWriter::FileName(int64_t frame) {
    char name[48];
    std::snprintf(name, sizeof(name), "frame_%06lld.png", static_cast<long long>(frame));
    return name;
}

bool PngFolderWriter::WriteFrame(int64_t frame, const RgbImage& image) {
    return PngEncoder::Write(image, (std::filesystem::path(folder) / FileName(frame)).string());
}
