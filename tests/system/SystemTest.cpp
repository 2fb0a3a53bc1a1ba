/*
 * Checks file reading, folder listing, text conversion and debug output. The file tests share a
 * fixture that makes a fresh folder for each test and removes it afterwards; ReadFile and
 * ReadFilesInFolder are aliases of it, so the tests are grouped by the function they call. Paths
 * are built as narrow text and widened before most calls into System, while log messages are
 * compared as narrow text.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "support/LogCapture.h"
#include "system/DebugOutput.h"
#include "system/System.h"

namespace {

// A fresh folder under the system's temporary folder, removed afterwards.
class TemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/cadence-system-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        path = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + path + "'").c_str()); }

    std::string Write(const std::string& name, const std::string& content) {
        std::string file = path + "/" + name;
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the name is returned. Binary mode keeps line endings as given.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }
    // The listing tests compare this before and after a call to show that the working folder stays
    // the same.
    std::string Cwd() {
        char buffer[4096];
        return getcwd(buffer, sizeof buffer) ? buffer : "";
    }

    std::string path;
};

using ReadFile = TemporaryFolder;

TEST_F(ReadFile, ReturnsTheBytesFollowedByNul) {
    // The explicit length of 6 is needed because the second byte is NUL, where a plain literal
    // would end the string.
    std::string content("a\0b\r\n\xff", 6);
    std::string file = Write("data.bin", content);
    LogCapture log;
    size_t length = 0;
    auto buffer = System::ReadFile(System::ToWide(file), &length);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, content.size());
    EXPECT_EQ(std::string(buffer.get(), length), content);
    // The closing NUL lies just past the reported length, so text can be used as a C string while
    // length still counts only the file's bytes.
    EXPECT_EQ(buffer[length], '\0');
    ASSERT_EQ(log.CountAt(Info), 1u);
    EXPECT_NE(log.At(Info)[0].find("]: Reading file done: " + file), std::string::npos);
}

TEST_F(ReadFile, EmptyFileGivesOnlyTheNul) {
    std::string file = Write("empty", "");
    // Starting at 99 proves that the call stores the zero itself.
    size_t length = 99;
    auto buffer = System::ReadFile(System::ToWide(file), &length);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(buffer[0], '\0');
}

TEST_F(ReadFile, MissingFileGivesNullAndOneError) {
    LogCapture log;
    std::string missing = path + "/missing.vtr";
    // The length argument can be left out when the caller does not need it.
    EXPECT_EQ(System::ReadFile(System::ToWide(missing)), nullptr);
    ASSERT_EQ(log.Messages().size(), 1u);
    EXPECT_EQ(log.Messages()[0].level, Error);
    const std::string& text = log.Messages()[0].text;
    EXPECT_EQ(text.rfind("[System::ReadFile():", 0), 0u) << text;
    EXPECT_NE(text.find("]: Cannot open file for read: " + missing), std::string::npos) << text;
}

// What a path in the temporary folder is made as; returns the path to read.
struct NodeKindCase {
    const char* name;
    const char* kind;  // named in the warning; null: a regular file, read
    std::string (*make)(const std::string& folder);
};

const NodeKindCase NodeKindCases[] = {
    {"RegularFile", nullptr,
     [](const std::string& folder) {
         std::ofstream(folder + "/stub.shader") << "text";
         return folder + "/stub.shader";
     }},
    {"SymlinkToARegularFile", nullptr,
     [](const std::string& folder) {
         std::ofstream(folder + "/real") << "text";
         // The link is relative to its own folder. It must be followed, since what counts is the
         // kind of node at its end.
         symlink("real", (folder + "/stub.shader").c_str());
         return folder + "/stub.shader";
     }},
    {"NamedPipe", "a named pipe",
     [](const std::string& folder) {
         // Nothing opens this pipe for writing, so a reader that opened it in the ordinary way
         // would wait.
         mkfifo((folder + "/stub.shader").c_str(), 0600);
         return folder + "/stub.shader";
     }},
    {"Socket", "a socket",
     [](const std::string& folder) {
         std::string path = folder + "/stub.shader";
         int fd = socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address = {};
         address.sun_family = AF_UNIX;
         std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
         bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
         close(fd);  // the socket file stays
         return path;
     }},
    {"CharacterDevice", "a character device",
     [](const std::string& folder) {
         symlink("/dev/zero", (folder + "/stub.shader").c_str());  // endless if read
         return folder + "/stub.shader";
     }},
    {"Folder", "a folder",
     [](const std::string& folder) {
         mkdir((folder + "/stub.shader").c_str(), 0700);
         return folder + "/stub.shader";
     }},
};

// TemporaryFolder already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ReadFileKinds : public TemporaryFolder, public ::testing::WithParamInterface<NodeKindCase> {};

// Only a regular file is read; anything else is named once and counts as
// missing, and nothing waits (a pipe without a writer would block a plain open).
TEST_P(ReadFileKinds, ReadOnlyRegularFilesAndNameTheOthersOnce) {
    const NodeKindCase& kase = GetParam();
    std::string file = kase.make(path);
    LogCapture log;
    // Reading runs on its own thread so that a blocked open can be noticed after a time limit
    // instead of hanging the test.
    auto reading = std::async(std::launch::async, [file] {
        size_t length = 0;
        auto text = System::ReadFile(System::ToWide(file), &length);
        // A null result needs its own marker, because an empty string would look like an empty
        // file.
        return text ? std::string(text.get(), length) : std::string("(null)");
    });
    // After the limit the test is marked as failed but goes on: get() below would wait forever
    // unless the blocked open is released first.
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "reading " << file << " blocks";
        int writer = open(file.c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked open go
        if (writer >= 0) close(writer);
    }
    std::string text = reading.get();
    // No kind means a regular file, directly or through a link: its text is read and no warning is
    // logged.
    if (!kase.kind) {
        EXPECT_EQ(text, "text");
        EXPECT_EQ(log.CountAt(Warning), 0u);
        return;
    }
    EXPECT_EQ(text, "(null)");
    // Another kind of node is a warning, not an error, so the message for files that cannot be
    // opened must not appear as well.
    EXPECT_EQ(log.CountAt(Error), 0u);
    ASSERT_EQ(log.CountAt(Warning), 1u);
    EXPECT_NE(log.At(Warning)[0].find("Ignoring " + file + ": it is " + kase.kind +
                                      ", not a regular file"),
              std::string::npos)
        << log.At(Warning)[0];
}

INSTANTIATE_TEST_SUITE_P(System, ReadFileKinds, ::testing::ValuesIn(NodeKindCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IsReadableRegularFile, IsSilentAboutAMissingFile) {
    LogCapture log;
    // A missing file gives false without a message; only a node of the wrong kind is worth a
    // warning.
    EXPECT_FALSE(System::IsReadableRegularFile("/nonexistent-cadence-file"));
    EXPECT_TRUE(log.Messages().empty());
}

using ReadFilesInFolder = TemporaryFolder;

TEST_F(ReadFilesInFolder, ListsEveryEntryWithTheFolderInFront) {
    Write("only.shader", "x");
    std::wstring folder = System::ToWide(path + "/");
    // The entry already in the list shows that results are appended and the list is not cleared.
    std::vector<std::wstring> list{L"kept"};
    std::string before = Cwd();
    System::ReadFilesInFolder(folder, L"*", list);
    EXPECT_EQ(Cwd(), before);
    // "kept" plus ".", ".." and "only.shader" make four.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], L"kept");
    // A folder lists its entries in no fixed order, so the new ones are sorted before comparing,
    // without the one that was there before.
    std::vector<std::wstring> entries(list.begin() + 1, list.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries,
              (std::vector<std::wstring>{folder + L".", folder + L"..", folder + L"only.shader"}));
}

TEST_F(ReadFilesInFolder, PatternFiltersNames) {
    Write("a.shader", "");
    Write("b.txt", "");
    std::vector<std::wstring> list;
    System::ReadFilesInFolder(System::ToWide(path + "/"), L"*.shader", list);
    // The pattern also drops "." and "..", which "*" lets through.
    EXPECT_EQ(list, (std::vector<std::wstring>{System::ToWide(path + "/a.shader")}));
}

TEST_F(ReadFilesInFolder, MissingFolderLogsAndLeavesEverythingAsItWas) {
    std::string before = Cwd();
    std::vector<std::wstring> list;
    LogCapture log;
    std::string missing = path + "/nowhere/";
    System::ReadFilesInFolder(System::ToWide(missing), L"*", list);
    // A failed listing adds nothing, so a caller sees an unchanged list and learns of the problem
    // from the single error in the log.
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(Cwd(), before);
    ASSERT_EQ(log.CountAt(Error), 1u);
    EXPECT_NE(log.At(Error)[0].find("]: Cannot read folder: " + missing), std::string::npos);
}

TEST(WideText, RoundTripsUtf8AndKeepsStrayBytes) {
    std::string utf8 = "d\xc3\xa9mo \xe2\x99\xaa";
    // The two bytes c3 a9 become one wide character, and the three bytes e2 99 aa another.
    EXPECT_EQ(System::ToWide(utf8), L"d\u00e9mo \u266a");
    EXPECT_EQ(System::ToNarrow(System::ToWide(utf8)), utf8);
    // The byte ff cannot start a UTF-8 sequence, so it is kept as the character with the same
    // number. The literals are split because "a" is a hex digit and would otherwise join the
    // escape.
    EXPECT_EQ(System::ToWide(std::string("\xff"
                                         "a",
                                         2)),
              std::wstring(L"\u00ff"
                           L"a"));
    // Two bytes of a three-byte sequence are kept as one character each, hence the size of 2.
    EXPECT_EQ(System::ToWide(std::string("\xe2\x99", 2)).size(), 2u);  // cut sequence
}

TEST(DebugOutput, WritesOneLinePerMessageToStandardError) {
    ::testing::internal::CaptureStderr();
    LogRecord record{Warning, L"[A():1]: hello"};
    // The function to call travels in the target pointer, which lets a plain function fit the
    // listener form of target and record.
    DebugOutput::Adapter(reinterpret_cast<void*>(&DebugOutput::Write), record);
    // The record has no line break, so the one at the end is added on output.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[A():1]: hello\n");
}

}  // namespace
