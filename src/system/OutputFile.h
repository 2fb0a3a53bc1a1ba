#pragma once
// One way for every file the programs write (pictures, videos, documents,
// autosaves, tables): the bytes go to "PATH.part" beside the target, are
// flushed to disk and renamed over it, so a reader never sees half a file and a
// failure leaves the old file as it was. Every write is checked to the end,
// closing included. It does not log: callers report Error() as they see fit.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

class OutputFile {
public:
    explicit OutputFile(std::string path);
    ~OutputFile();  // an uncommitted file is abandoned: its temporary file goes
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the temporary file; false with Error() set.
    bool Open();
    bool Write(const void* data, size_t size);
    // Flushes, syncs, closes and renames over the target; false with Error()
    // set, the temporary file removed and the target untouched.
    bool Commit();
    void Abandon();

    // The open stream, for encoders that write through stdio; null when closed.
    FILE* Stream() const { return stream; }
    const std::string& Path() const { return path; }
    // "Cannot write PATH: reason" after a failure; empty before.
    const std::string& Error() const { return error; }

private:
    bool Fail(const std::string& what, int errorNumber);

    std::string path;
    std::string unfinishedPath;
    FILE* stream = nullptr;
    std::string error;
};

// Writes bytes to path as OutputFile does; false with the reason in error.
bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string* error);
