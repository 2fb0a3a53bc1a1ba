#pragma once
// One way for every file the programs write (pictures, videos, documents,
// autosaves, tables). A regular file, or a name not yet taken, is written as
// "PATH.part" beside it, flushed to disk and renamed over it, so a reader never
// sees half a file and a failure leaves the old file as it was. A symbolic link
// is followed to its end and the rule applied there, so the link stays a link.
// A named pipe, a character device, a socket or "-" (standard output) is
// written straight, never replaced by a file. Every write is checked to the
// end, closing included. It does not log: callers report Error() as they see fit.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Where the bytes for a path go, and how, once symbolic links are followed.
struct OutputTarget {
    enum Kind {
        File,    // a regular file or none yet: written beside it and renamed over it
        Stream,  // a named pipe, character device, socket or standard output: written straight
        Folder,  // refused: a folder is no file
        Refused  // refused for the reason given (a block device, a loop of links)
    };
    Kind kind = File;
    std::string path;    // the file at the end of the links; "-" for standard output
    std::string reason;  // what the node is ("a named pipe"), or why it is refused
};

class OutputFile {
public:
    // The name that stands for standard output.
    static constexpr const char* StandardOutput = "-";

    explicit OutputFile(std::string path);
    ~OutputFile();  // an uncommitted file is abandoned: its temporary file goes
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Follows path's links (all of them) and tells what the end is.
    static OutputTarget Resolve(const std::string& path);

    // Moves the process's standard output to a private descriptor kept for "-"
    // and points descriptor 1 at standard error, so that nothing a library
    // prints can mix with what is written to "-". Call once, early.
    static void ReserveStandardOutput();

    // Opens the temporary file, or the stream; false with Error() set.
    bool Open();
    bool Write(const void* data, size_t size);
    // Flushes and closes; a file is synced and renamed over its target. False
    // with Error() set, the temporary file removed and the target untouched.
    bool Commit();
    void Abandon();

    // The open stream, for encoders that write through stdio; null when closed.
    FILE* Stream() const { return stream; }
    const std::string& Path() const { return path; }
    // After Open: true when the bytes go straight to a stream (no rename).
    bool IsStream() const { return target.kind == OutputTarget::Stream; }
    // After Open: the name the bytes are written under until Commit: the
    // temporary file, or the stream itself ("-" for standard output).
    const std::string& WritePath() const { return IsStream() ? target.path : unfinishedPath; }
    // "Cannot write PATH: reason" after a failure; empty before.
    const std::string& Error() const { return error; }

private:
    bool Fail(const std::string& reason);
    bool FailWithErrno(int errorNumber);
    int OpenStream();
    int OpenUnfinished();

    std::string path;
    OutputTarget target;
    std::string unfinishedPath;
    FILE* stream = nullptr;
    std::string error;
};

// Writes bytes to path as OutputFile does; false with the reason in error.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error);
