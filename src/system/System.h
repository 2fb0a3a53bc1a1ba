#pragma once
// Whole-file reads and folder listings, the two file operations the engine uses.
// Paths are wide strings; on this platform they are stored as UTF-8. Only
// regular files are read: a named pipe, a device or a socket in a production
// is named in a warning and treated as missing, never waited on. And the
// process-wide heap policy the programs set before anything else.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace System {

// The whole file followed by one NUL byte, or null (logged) on failure.
// length, when given, receives the file's size without the NUL.
std::unique_ptr<char[]> ReadFile(const std::wstring& path, size_t* length = nullptr);

// Opens path (UTF-8) for reading when it is a regular file or a link to one,
// as checked on the opened descriptor. The open itself does not wait, so a
// named pipe never blocks it; the descriptor returned blocks again and is
// closed on exec. -1 otherwise: a node of another kind gets one Warning naming
// it and its kind, and otherKind, when given, is set; a missing or unreadable
// file logs nothing and leaves errno saying why.
int OpenRegularFile(const std::string& path, bool* otherKind = nullptr);

// True when path names a regular file that can be opened for reading; a node
// of another kind is warned about as OpenRegularFile does.
bool IsReadableRegularFile(const std::string& path);

// What a node of the file system is, by its mode, for messages: "a regular
// file", "a folder", "a named pipe", "a character device", "a block device",
// "a socket" or "a symbolic link".
std::string FileKindName(unsigned int mode);

// Appends folder + name for every entry of folder matching pattern ("*" for all),
// in the file system's order, "." and ".." included. folder should end in "/".
void ReadFilesInFolder(const std::wstring& folder, const std::wstring& pattern,
                       std::vector<std::wstring>& list);

std::string ToNarrow(const std::wstring& text);  // UTF-8
std::wstring ToWide(const std::string& text);    // from UTF-8; stray bytes map one to one

// Makes the C heap give freed memory back to the system promptly for the rest
// of the process: blocks of OwnMappingBytes and more get their own mappings,
// returned when freed, and free space at the top of the heap is returned once
// it exceeds KeptHeapTopBytes. By default both limits rise after a large block
// is freed (a loaded document's text, decoded pixels), and what stays resident
// then depends on which frame freed last. The top of the heap keeps up to a
// frame's worth of the software renderer's memory: it allocates a frame's
// commands in small blocks and frees them once the frame is drawn, and
// handing them back every frame cost a system call, page faults and TLB
// flushes each time, more than the drawing itself in scenes of a thousand
// objects. Call it first in main.
constexpr int OwnMappingBytes = 128 * 1024;
constexpr int KeptHeapTopBytes = 64 * 1024 * 1024;
void ReturnFreedMemoryPromptly();
// Makes the C heap keep what is freed for the rest of the process, for a batch
// job such as the export: the driver frees and allocates the same blocks every
// frame (a frame's binned scene in blocks of 64 KiB, whole images), and giving
// them back each time costs a system call, a flush of every core's address
// cache and then a page fault per page touched again. Blocks under 32 MiB come
// from the heap, whose free top is kept up to 512 MiB; the process stays as
// large as its largest frame needed.
void KeepFreedMemory();
// Hands every whole page of freed heap memory back to the system now, not only
// the top of the heap: for after a large replacement (a reloaded document),
// whose freed blocks lie between live ones. Takes a few milliseconds.
void ReturnFreedMemoryNow();

}  // namespace System
