// Writes through OutputFile into every kind of node a path can name, and checks
// that the node keeps its kind, that the bytes land where they belong and that
// failures say why.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "support/TempFolder.h"
#include "system/OutputFile.h"

namespace fs = std::filesystem;

namespace {

// The two texts differ, so comparing a file's content tells whether it was replaced or left alone.
const std::string Bytes = "new picture\n";
const std::string OldBytes = "old picture";

// Reads a descriptor to its end.
std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t count = read(fd, buffer, sizeof(buffer));
        // A signal may interrupt the read before any byte arrives; that is not the end, so it
        // tries again.
        if (count < 0 && errno == EINTR) continue;
        // Zero means that every writer has closed its end. Any other error also stops the loop and
        // returns what was gathered so far.
        if (count <= 0) return text;
        text.append(buffer, static_cast<size_t>(count));
    }
}

// How the bytes are received when the output is not a file.
enum class Reader { None, NamedPipe, Socket, StandardOutput };

// One kind of node at the path "out": make builds it, reader says who receives the bytes, and the
// remaining fields state what must hold after the write.
struct KindCase {
    const char* name;
    // Makes what "out" names in the folder; false: the case cannot run here.
    std::function<bool(const fs::path& folder)> make;
    Reader reader;
    bool written;         // Commit succeeds
    const char* failure;  // the reason after "Cannot write PATH: ", when not written
    fs::file_type kindAfter;
    // Null when the bytes go to a reader or a device, or when the write fails.
    const char* landsIn;  // the file (relative) that holds the bytes afterwards, if any
};

// Creating a character device usually needs privileges. A refusal comes back as false, with errno
// left for the skip message.
bool MakeDevice(const fs::path& path, unsigned major, unsigned minor) {
    return mknod(path.c_str(), S_IFCHR | 0666, makedev(major, minor)) == 0;
}

// kindAfter describes "out" itself without following links, while landsIn names the file at the
// end of them. A case that keeps its symlink but changes the target therefore has "symlink" beside
// a different file name.
const KindCase KindCases[] = {
    {"Missing", [](const fs::path&) { return true; }, Reader::None, true, "",
     fs::file_type::regular, "out"},
    {"RegularFile",
     [](const fs::path& folder) {
         return static_cast<bool>(std::ofstream(folder / "out") << OldBytes);
     },
     Reader::None, true, "", fs::file_type::regular, "out"},
    {"SymlinkToAFile",
     [](const fs::path& folder) {
         std::ofstream(folder / "target") << OldBytes;
         fs::create_symlink("target", folder / "out");
         return true;
     },
     Reader::None, true, "", fs::file_type::symlink, "target"},
    {"SymlinkChainThroughAFolder",
     [](const fs::path& folder) {
         fs::create_directories(folder / "sub");
         std::ofstream(folder / "sub" / "target") << OldBytes;
         fs::create_symlink("target", folder / "sub" / "hop");  // relative to sub/
         // Each link is resolved against its own folder: "out" leads to sub/hop, and its "target"
         // then means sub/target. Resolving it against the top folder would put the bytes in the
         // wrong place.
         fs::create_symlink("sub/hop", folder / "out");
         return true;
     },
     Reader::None, true, "", fs::file_type::symlink, "sub/target"},
    {"DanglingSymlink",
     [](const fs::path& folder) {
         // The target does not exist yet, so the write has to create "made" and leave the link
         // pointing at it.
         fs::create_symlink("made", folder / "out");
         return true;
     },
     Reader::None, true, "", fs::file_type::symlink, "made"},
    {"NamedPipeWithAReader",
     [](const fs::path& folder) {
         EXPECT_EQ(mkfifo((folder / "out").c_str(), 0600), 0);
         return true;  // only a device may be beyond this machine's permissions
     },
     Reader::NamedPipe, true, "", fs::file_type::fifo, nullptr},
    {"Socket", [](const fs::path&) { return true; }, Reader::Socket, true, "",
     fs::file_type::socket, nullptr},
    {"StandardOutput", [](const fs::path&) { return true; }, Reader::StandardOutput, true, "",
     fs::file_type::not_found, nullptr},
    {"DeviceLikeDevNull", [](const fs::path& folder) { return MakeDevice(folder / "out", 1, 3); },
     Reader::None, true, "", fs::file_type::character, nullptr},
    {"DeviceLikeDevFull", [](const fs::path& folder) { return MakeDevice(folder / "out", 1, 7); },
     Reader::None, false, "No space left on device", fs::file_type::character, nullptr},
    {"Folder",
     [](const fs::path& folder) {
         fs::create_directories(folder / "out");
         return true;
     },
     Reader::None, false, "Is a directory", fs::file_type::directory, nullptr},
    {"LoopOfLinks",
     [](const fs::path& folder) {
         // The two links name each other, so following them never reaches a file and must end in
         // an error.
         fs::create_symlink("other", folder / "out");
         fs::create_symlink("out", folder / "other");
         return true;
     },
     Reader::None, false, "Too many levels of symbolic links", fs::file_type::symlink, nullptr},
    {"DanglingSymlinkIntoAMissingFolder",
     [](const fs::path& folder) {
         // Here the folder is missing as well as the file. Unlike in DanglingSymlink, the target
         // cannot be created, so the write fails.
         fs::create_symlink("nowhere/made", folder / "out");
         return true;
     },
     Reader::None, false, "No such file or directory", fs::file_type::symlink, nullptr},
};

class OutputKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(OutputKinds, KeepTheirKindAndGetTheBytesWhereTheRuleSays) {
    const KindCase& kase = GetParam();
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    // A false result skips the case instead of failing it, since the node could not be made.
    if (!kase.make(temp.path))
        GTEST_SKIP() << "mknod is not permitted here (" << std::strerror(errno)
                     << "), so the character device cases cannot run";
    std::string path = (temp.path / "out").string();

    // A future from std::async waits for its task when destroyed, so a reader that never finishes
    // would hang the test even after a failed check.
    std::future<std::string> received;
    int savedStandardOutput = -1;
    int standardOutputPipe[2] = {-1, -1};
    if (kase.reader == Reader::NamedPipe) {
        // Opening a pipe for reading blocks until a writer opens it, so the reader needs its own
        // thread while the test thread writes.
        received = std::async(std::launch::async, [path] {
            int fd = open(path.c_str(), O_RDONLY);
            std::string text = fd >= 0 ? ReadAll(fd) : "";
            if (fd >= 0) close(fd);
            return text;
        });
    } else if (kase.reader == Reader::Socket) {
        int listener = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // sun_path is a fixed array, and strcpy also writes the closing NUL, so the path must be
        // strictly shorter than the array.
        ASSERT_LT(path.size(), sizeof(address.sun_path));
        std::strcpy(address.sun_path, path.c_str());
        // Binding creates the socket node at "out", which is why this case's make does nothing.
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Listening starts before the output is opened, so a connection can queue up even if the
        // thread has not reached accept yet.
        ASSERT_EQ(listen(listener, 1), 0);
        // The thread takes over the listener and closes it after one connection.
        received = std::async(std::launch::async, [listener] {
            int connection = accept(listener, nullptr, nullptr);
            std::string text = connection >= 0 ? ReadAll(connection) : "";
            if (connection >= 0) close(connection);
            close(listener);
            return text;
        });
    } else if (kase.reader == Reader::StandardOutput) {
        // No node called "out" is made in this case, so the check of its kind is left out further
        // down.
        path = OutputFile::StandardOutput;
        // Standard output is a pipe for the length of the write; the bytes fit its buffer.
        ASSERT_EQ(pipe(standardOutputPipe), 0);
        // Text still buffered in stdout would otherwise be flushed into the pipe later and mix
        // with the bytes under test.
        std::fflush(stdout);
        // The copy keeps the real standard output reachable, so that it can be put back after the
        // write.
        savedStandardOutput = dup(STDOUT_FILENO);
        dup2(standardOutputPipe[1], STDOUT_FILENO);
    }

    OutputFile file(path);
    // The calls must run in this order, and the first failure stops the rest. Error() then gives
    // the reason for that step.
    bool written = file.Open() && file.Write(Bytes.data(), Bytes.size()) && file.Commit();
    if (!written && kase.reader == Reader::NamedPipe) {
        // A reader still waiting for a writer is let go, so a failure cannot hang the test.
        int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    }

    if (kase.reader == Reader::StandardOutput) {
        // Restoring standard output also closes the pipe's write end that stood in its place.
        dup2(savedStandardOutput, STDOUT_FILENO);
        close(savedStandardOutput);
        // This is the test's other copy of the write end. ReadAll sees the end only when no copy
        // is open, so it must be closed before reading.
        close(standardOutputPipe[1]);
        EXPECT_EQ(ReadAll(standardOutputPipe[0]), Bytes);
        close(standardOutputPipe[0]);
    }
    EXPECT_EQ(written, kase.written) << file.Error();
    if (kase.written) {
        EXPECT_EQ(file.Error(), "");
    } else {
        EXPECT_EQ(file.Error(), "Cannot write " + path + ": " + kase.failure);
    }
    // Only the pipe and socket cases start a reader. get() waits until it has read to the end, so
    // the comparison covers the whole stream.
    if (received.valid()) {
        EXPECT_EQ(received.get(), Bytes);
    }
    if (kase.reader != Reader::StandardOutput) {
        // symlink_status looks at the link itself; status would follow it and report the target's
        // kind.
        EXPECT_EQ(fs::symlink_status(temp.path / "out").type(), kase.kindAfter);
    }
    if (kase.landsIn) {
        EXPECT_EQ(TempFolder::Read(temp.path / kase.landsIn), Bytes);
    }
    // No temporary file stays behind, whatever happened.
    for (const auto& entry : fs::recursive_directory_iterator(temp.path))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(OutputFile, OutputKinds, ::testing::ValuesIn(KindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFile, AReplacedFileKeepsItsPermissions) {
    TempFolder temp;
    fs::path path = temp.path / "table.csv";
    std::ofstream(path) << OldBytes;
    // This is mode 0640. A new file under the common umask of 022 would get 0644, so a replacement
    // that did not take over the old mode would show up.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    std::string error;
    ASSERT_TRUE(WriteOutputFile(path.string(), Bytes, &error)) << error;
    EXPECT_EQ(fs::status(path).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A leftover "PATH.part" that points elsewhere is replaced, never written through.
TEST(OutputFile, ALeftoverTemporaryLinkIsNotFollowed) {
    TempFolder temp;
    std::ofstream(temp.path / "victim") << OldBytes;
    // Opening "out.part" for writing in the ordinary way would follow this link and overwrite
    // "victim".
    fs::create_symlink("victim", temp.path / "out.part");
    std::string error;
    ASSERT_TRUE(WriteOutputFile((temp.path / "out").string(), Bytes, &error)) << error;
    EXPECT_EQ(TempFolder::Read(temp.path / "victim"), OldBytes);
    EXPECT_EQ(TempFolder::Read(temp.path / "out"), Bytes);
    // symlink_status makes a remaining link count as existing, even if its target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp.path / "out.part")));
}

// Abandoned before Commit: a file keeps its old bytes and no temporary file stays.
TEST(OutputFile, AnAbandonedFileLeavesTheOldOneAsItWas) {
    TempFolder temp;
    fs::path path = temp.path / "out";
    std::ofstream(path) << OldBytes;
    {
        // The inner block ends the object's life without Commit, so its destructor has to do the
        // cleaning up.
        OutputFile file(path.string());
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write(Bytes.data(), Bytes.size()));
        EXPECT_FALSE(file.IsStream());
        // Until Commit the bytes go to a neighbouring file, which is why the old content survives
        // an abandoned write.
        EXPECT_EQ(file.WritePath(), path.string() + ".part");
    }
    EXPECT_EQ(TempFolder::Read(path), OldBytes);
    EXPECT_FALSE(fs::exists(path.string() + ".part"));
}

TEST(OutputFile, ResolveNamesWhatAPathIs) {
    TempFolder temp;
    fs::create_symlink("/dev/null", temp.path / "null");
    OutputTarget null = OutputFile::Resolve((temp.path / "null").string());
    EXPECT_EQ(null.kind, OutputTarget::Stream);
    // The resolved path is the end of the link, not the name that was passed in.
    EXPECT_EQ(null.path, "/dev/null");
    EXPECT_EQ(null.reason, "a character device");
    OutputTarget standard = OutputFile::Resolve("-");
    EXPECT_EQ(standard.kind, OutputTarget::Stream);
    EXPECT_EQ(standard.reason, "standard output");
    // "./-" is a file of that name, not standard output.
    EXPECT_EQ(OutputFile::Resolve("./-").kind, OutputTarget::File);
}

}  // namespace
