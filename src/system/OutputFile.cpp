#include "system/OutputFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

OutputFile::OutputFile(std::string path) : path(std::move(path)) {
    unfinishedPath = this->path + ".part";
}

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(const std::string& what, int errorNumber) {
    error = "Cannot write " + what + ": " + std::strerror(errorNumber);
    Abandon();
    std::remove(unfinishedPath.c_str());
    return false;
}

bool OutputFile::Open() {
    error.clear();
    stream = std::fopen(unfinishedPath.c_str(), "wb");
    if (!stream) return Fail(path, errno);
    return true;
}

bool OutputFile::Write(const void* data, size_t size) {
    if (!stream) return false;
    if (size > 0 && std::fwrite(data, 1, size, stream) != size) return Fail(path, errno);
    return true;
}

bool OutputFile::Commit() {
    if (!stream) return false;
    // A full disk may only show when the buffer is flushed or the file closed.
    if (std::fflush(stream) != 0) return Fail(path, errno);
    if (fsync(fileno(stream)) != 0 && errno != EINVAL) return Fail(path, errno);
    FILE* closing = stream;
    stream = nullptr;
    if (std::fclose(closing) != 0) return Fail(path, errno);
    if (std::rename(unfinishedPath.c_str(), path.c_str()) != 0) return Fail(path, errno);
    return true;
}

void OutputFile::Abandon() {
    if (!stream) return;
    std::fclose(stream);
    stream = nullptr;
    std::remove(unfinishedPath.c_str());
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error) {
    OutputFile file(path);
    bool written = file.Open() && file.Write(bytes.data(), bytes.size()) && file.Commit();
    if (!written && error) *error = file.Error();
    return written;
}
