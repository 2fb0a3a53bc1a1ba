#include "platform/Mp3Decoder.h"

#include <fcntl.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr size_t BufferSamples = 32 * 1024;

// Opens path for reading only when it is a regular file: opening a named pipe
// without O_NONBLOCK would wait for a writer. -1 with a reason otherwise.
int OpenRegular(const std::string& path, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "Cannot open " + path + ": " + std::strerror(errno) + ".";
        return -1;
    }
    struct stat status = {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        error = "Cannot decode " + path + ": it is not a regular file.";
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The decoder and the file it reads, closed in that order.
struct Decoding {
    mpg123_handle* handle = nullptr;
    int fd = -1;
    Decoding() = default;
    Decoding(const Decoding&) = delete;
    Decoding& operator=(const Decoding&) = delete;
    ~Decoding() {
        if (handle) {
            mpg123_close(handle);
            mpg123_delete(handle);
        }
        if (fd >= 0) close(fd);
    }
};

}  // namespace

namespace Mp3Decoder {

bool Decode(const std::string& path, const Consumer& consume, std::string& error) {
    // Only needed by old versions of the library, and there not thread-safe.
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });

    Decoding decoding;
    decoding.fd = OpenRegular(path, error);
    if (decoding.fd < 0) return false;
    int result = MPG123_OK;
    decoding.handle = mpg123_new(nullptr, &result);
    mpg123_handle* handle = decoding.handle;
    if (!handle) {
        error = std::string("Cannot start the MP3 decoder: ") + mpg123_plain_strerror(result) + ".";
        return false;
    }
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0.0);
    // Every rate, as signed 16-bit mono or stereo: the samples' one layout here.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // The decoder reads through the descriptor but does not own it.
    if (mpg123_open_fd(handle, decoding.fd) != MPG123_OK) {
        error = "Cannot decode " + path + ": " + mpg123_strerror(handle) + ".";
        return false;
    }
    long rate = 0;
    int channels = 0, encoding = 0;
    std::vector<int16_t> buffer(BufferSamples);
    bool decodedAny = false;
    for (;;) {
        size_t bytes = 0;
        result = mpg123_read(handle, reinterpret_cast<unsigned char*>(buffer.data()),
                             buffer.size() * sizeof(int16_t), &bytes);
        if (result == MPG123_NEW_FORMAT || rate == 0)
            mpg123_getformat(handle, &rate, &channels, &encoding);
        if (bytes > 0 && channels > 0) {
            decodedAny = true;
            const size_t frames = bytes / (sizeof(int16_t) * static_cast<size_t>(channels));
            if (!consume(buffer.data(), frames, channels, static_cast<int>(rate))) return true;
        }
        if (result == MPG123_DONE) break;
        if (result != MPG123_OK && result != MPG123_NEW_FORMAT) {
            error = "Cannot decode " + path + ": " + mpg123_strerror(handle) + ".";
            return false;
        }
    }
    if (!decodedAny) {
        error = "Cannot decode " + path + ": it holds no MP3 audio.";
        return false;
    }
    return true;
}

}  // namespace Mp3Decoder
