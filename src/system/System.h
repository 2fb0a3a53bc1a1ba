#pragma once
// Whole-file reads and folder listings, the two file operations the engine uses.
// Paths are wide strings; on this platform they are stored as UTF-8.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace System {

// The whole file followed by one NUL byte, or null (logged) on failure.
// length, when given, receives the file's size without the NUL.
std::unique_ptr<char[]> ReadFile(const std::wstring& path, size_t* length = nullptr);

// Appends folder + name for every entry of folder matching pattern ("*" for all),
// in the file system's order, "." and ".." included. folder should end in "/".
void ReadFilesInFolder(const std::wstring& folder, const std::wstring& pattern,
                       std::vector<std::wstring>& list);

std::string ToNarrow(const std::wstring& text);  // UTF-8
std::wstring ToWide(const std::string& text);    // from UTF-8; stray bytes map one to one

}  // namespace System
