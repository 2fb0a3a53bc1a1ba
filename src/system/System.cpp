#include "system/System.h"

#include <dirent.h>
#include <fnmatch.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "system/Logger.h"

namespace System {

std::unique_ptr<char[]> ReadFile(const std::wstring& path, size_t* length) {
    FILE* file = fopen(ToNarrow(path).c_str(), "rb");
    if (!file) {
        LOG_WIDE(Error, L"Cannot open file for read: %ls", path.c_str());
        return nullptr;
    }
    // Only regular files have a size to read: a folder opens fine here but is no file.
    struct stat status;
    long long size = -1;
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) &&
        fseeko(file, 0, SEEK_END) == 0) {
        size = ftello(file);
    }
    fseeko(file, 0, SEEK_SET);
    if (size < 0) {
        fclose(file);
        LOG_WIDE(Error, L"Cannot read file: %ls", path.c_str());
        return nullptr;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[static_cast<size_t>(size) + 1]);
    if (!buffer) {
        fclose(file);
        LOG_WIDE(Error, L"Cannot read file: %ls", path.c_str());
        return nullptr;
    }
    buffer[size] = '\0';
    size_t read = fread(buffer.get(), 1, static_cast<size_t>(size), file);
    fclose(file);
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
    char* remembered = getcwd(nullptr, 0);
    DIR* directory = nullptr;
    if (chdir(ToNarrow(folder).c_str()) == 0) directory = opendir(".");
    if (!directory) {
        LOG_WIDE(Error, L"Cannot read folder: %ls", folder.c_str());
    } else {
        std::string narrowPattern = ToNarrow(pattern);
        while (dirent* entry = readdir(directory)) {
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
        int extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        if (lead >= 0xF8) extra = 0;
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

void ReturnFreedMemoryPromptly() {
    constexpr int Limit = 128 * 1024;  // the C library's starting values, now fixed
    mallopt(M_MMAP_THRESHOLD, Limit);
    mallopt(M_TRIM_THRESHOLD, Limit);
}

void ReturnFreedMemoryNow() { malloc_trim(0); }

}  // namespace System
