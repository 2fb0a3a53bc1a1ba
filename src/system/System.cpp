/*
 * Reads files whole, lists folders, converts between wide strings and UTF-8, and sets the C heap's
 * policy. ReadFile and IsReadableRegularFile both go through OpenRegularFile, which turns away
 * anything but a regular file and reports that through a flag, so the caller can tell it from an
 * ordinary failure. Wide paths pass through ToNarrow before they reach the system, and names read
 * from a folder come back through ToWide. The heap settings and the working directory belong to
 * the whole process.
 */
#include "system/System.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "system/Logger.h"

namespace System {

std::string FileKindName(unsigned int mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "of an unknown kind";
}

static void WarnOtherKind(const std::string& path, unsigned int mode, bool* otherKind) {
    LOG_WIDE(Warning, L"Ignoring %ls: it is %ls, not a regular file", ToWide(path).c_str(),
             ToWide(FileKindName(mode)).c_str());
    if (otherKind) *otherKind = true;
}

int OpenRegularFile(const std::string& path, bool* otherKind) {
    if (otherKind) *otherKind = false;
    // Only a regular file is opened at all: opening a device can have effects
    // of its own, and opening a pipe wakes its writer.
    struct stat status;
    // A failed stat is not reported here: open below then fails too and leaves its errno for the
    // caller.
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        WarnOtherKind(path, status.st_mode, otherKind);
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting if a pipe has taken the name since the check, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return -1;
    // What was checked by name may have been replaced since: the descriptor decides.
    if (fstat(fd, &status) != 0) {
        // close can overwrite errno, so the reason from fstat is saved across it.
        int reason = errno;
        close(fd);
        errno = reason;
        return -1;
    }
    if (!S_ISREG(status.st_mode)) {
        close(fd);
        WarnOtherKind(path, status.st_mode, otherKind);
        // Set after the close and the warning, as either may change errno.
        errno = EINVAL;
        return -1;
    }
    // Non-blocking mode was wanted for the open alone; readers get an ordinary blocking
    // descriptor.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

bool IsReadableRegularFile(const std::string& path) {
    int fd = OpenRegularFile(path);
    if (fd < 0) return false;
    close(fd);
    return true;
}

std::unique_ptr<char[]> ReadFile(const std::wstring& path, size_t* length) {
    bool otherKind = false;
    int fd = OpenRegularFile(ToNarrow(path), &otherKind);
    if (fd < 0) {
        // A pipe, device or folder was named in a warning: it counts as missing.
        if (!otherKind) LOG_WIDE(Error, L"Cannot open file for read: %ls", path.c_str());
        return nullptr;
    }
    FILE* file = fdopen(fd, "rb");
    // Once fdopen succeeds the FILE owns the descriptor and fclose closes both; until then it has
    // to be closed by hand.
    if (!file) {
        close(fd);
        LOG_WIDE(Error, L"Cannot open file for read: %ls", path.c_str());
        return nullptr;
    }
    // The size stays -1 if seeking or telling fails, so one test below covers both.
    long long size = -1;
    if (fseeko(file, 0, SEEK_END) == 0) size = ftello(file);
    fseeko(file, 0, SEEK_SET);
    if (size < 0) {
        fclose(file);
        LOG_WIDE(Error, L"Cannot read file: %ls", path.c_str());
        return nullptr;
    }
    // The extra byte holds the closing NUL, so an empty file gives a one-byte buffer rather than
    // null. The nothrow form turns a size too large for memory into a logged failure.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    if (!buffer) {
        fclose(file);
        LOG_WIDE(Error, L"Cannot read file: %ls", path.c_str());
        return nullptr;
    }
    buffer[size] = '\0';
    size_t read = fread(buffer.get(), 1, static_cast<size_t>(size), file);
    fclose(file);
    // A short read, as when the file shrank after it was measured, discards the buffer and leaves
    // length unset.
    if (read != static_cast<size_t>(size)) {
        LOG_WIDE(Error, L"Cannot read file: %ls", path.c_str());
        return nullptr;
    }
    LOG_WIDE(Info, L"Reading file done: %ls", path.c_str());
    if (length) *length = static_cast<size_t>(size);
    return buffer;
}

void ReadFilesInFolder(const std::wstring& folder, const std::wstring& pattern,
                       std::vector<std::wstring>& list) {
    // The folder is listed by moving into it, so the old working directory is kept to return to.
    // getcwd allocates the text itself when given null, hence the free at the end.
    char* remembered = getcwd(nullptr, 0);
    DIR* directory = nullptr;
    if (chdir(ToNarrow(folder).c_str()) == 0) directory = opendir(".");
    if (!directory) {
        LOG_WIDE(Error, L"Cannot read folder: %ls", folder.c_str());
    } else {
        std::string narrowPattern = ToNarrow(pattern);
        while (dirent* entry = readdir(directory)) {
            // Without flags, a star also matches names that start with a dot.
            if (fnmatch(narrowPattern.c_str(), entry->d_name, 0) == 0)
                list.push_back(folder + ToWide(entry->d_name));
        }
        closedir(directory);
    }
    if (remembered) {
        if (chdir(remembered) != 0) LOG_ERROR("Cannot return to folder: %s", remembered);
        free(remembered);
    }
}

// Each wchar_t is taken as one whole code point, and its size picks one to four bytes. U+00E9
// falls in the second range: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
std::string ToNarrow(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        uint32_t code = static_cast<uint32_t>(wc);
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | ((code >> 18) & 0x07));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

std::wstring ToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // The lead byte tells how many continuation bytes follow. A stray continuation byte, 0x80
        // to 0xBF, gets 0 and so passes through with its own value, as do leads from 0xF8 up after
        // the next line.
        int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (lead >= 0xF8) extra = 0;
        // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three further
        // bytes. For C3 A9 that leaves 3, and (3 << 6) | 0x29 gives U+00E9.
        uint32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
        bool valid = extra > 0;
        for (int k = 1; valid && k <= extra; ++k) {
            if (i + k >= text.size()) {
                valid = false;
                break;
            }
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            else code = (code << 6) | (next & 0x3F);
        }
        // Only the lead is consumed, so the bytes after it are decoded afresh: C3 41 becomes
        // U+00C3 followed by "A".
        if (extra > 0 && !valid) {
            out += static_cast<wchar_t>(lead);  // a stray byte keeps its value
            ++i;
            continue;
        }
        out += static_cast<wchar_t>(code);
        i += 1 + extra;
    }
    return out;
}

// Setting these limits explicitly also stops the C library from adjusting them as blocks are
// freed.
void ReturnFreedMemoryPromptly() {
    mallopt(M_MMAP_THRESHOLD, OwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, KeptHeapTopBytes);
}

// Sets the same two limits as ReturnFreedMemoryPromptly, so whichever is called later holds.
void KeepFreedMemory() {
    constexpr int LargestFromHeap = 32 * 1024 * 1024;  // the most the C library allows
    constexpr int KeptAtTop = 512 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, LargestFromHeap);
    mallopt(M_TRIM_THRESHOLD, KeptAtTop);
}

void ReturnFreedMemoryNow() { malloc_trim(0); }

}  // namespace System
