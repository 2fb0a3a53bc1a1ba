// A production whose stub, document or music is not a regular file: a named
// pipe, a socket, a device or a folder is named once in a warning and treated
// as missing, and nothing waits on it; a link to a regular file still works.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <thread>

#include "app/ProductionSession.h"
#include "platform/SdlAudio.h"
#include "render/EngineServices.h"
#include "shaders/StubLibrary.h"
#include "support/LogCapture.h"
#include "support/SharedWindow.h"
#include "support/TestProduction.h"
#include "system/System.h"

namespace fs = std::filesystem;

namespace {

enum class Kind { RegularFile, SymlinkToARegularFile, NamedPipe, Socket, CharacterDevice, Folder };

struct KindRow {
    Kind kind;
    const char* name;
    const char* named;  // in the warning; null: read as a file
};

const KindRow KindRows[] = {
    {Kind::RegularFile, "RegularFile", nullptr},
    {Kind::SymlinkToARegularFile, "SymlinkToARegularFile", nullptr},
    {Kind::NamedPipe, "NamedPipe", "a named pipe"},
    {Kind::Socket, "Socket", "a socket"},
    {Kind::CharacterDevice, "CharacterDevice", "a character device"},
    {Kind::Folder, "Folder", "a folder"},
};

const char ExtraStub[] = "engine/main/extra.shader";
const char ExtraStubText[] = ":name \"extra\"\n:output float value\nSHADER {\n  value = 1.0;\n}\n";

// Replaces the regular file at path (relative to the working folder) with a node of kind.
void Make(const std::string& path, Kind kind) {
    switch (kind) {
        case Kind::RegularFile: return;
        case Kind::SymlinkToARegularFile: {
            // The file itself lies outside the stub folder, where nothing else reads it.
            fs::path real = fs::absolute("real-" + fs::path(path).filename().string());
            fs::rename(path, real);
            fs::create_symlink(real, path);
            return;
        }
        case Kind::NamedPipe:
            fs::remove(path);
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            return;
        case Kind::Socket: {
            fs::remove(path);
            int fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
            ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
            close(fd);  // the socket's node stays
            return;
        }
        case Kind::CharacterDevice:
            fs::remove(path);
            fs::create_symlink("/dev/zero", path);  // endless, if it were read
            return;
        case Kind::Folder:
            fs::remove(path);
            fs::create_directories(path);
            return;
    }
}

// Fails the test if work does not end within a generous time, and then lets a
// reader blocked on the named pipe at path go, so the test itself ends.
template <typename Work>
void WithoutBlocking(const std::string& path, Work work) {
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread watchdog([&finished, path] {
        if (finished.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return;
        ADD_FAILURE() << "reading " << path << " blocks";
        int writer = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    });
    work();
    done.set_value();
    watchdog.join();
}

class ProductionFileKinds : public ::testing::TestWithParam<KindRow> {
protected:
    void SetUp() override {
        std::string failure;
        window = SharedWindow(failure);
        ASSERT_NE(window, nullptr) << failure;
        TestProduction::Write(temp, "production");
        temp.Write(std::string("production/") + ExtraStub, ExtraStubText);
        fs::copy_file(fs::path(CADENCE_SOURCE_DIR) / "production" / "demo.mp3",
                      temp.path / "production" / "demo.mp3");
        char* remembered = getcwd(nullptr, 0);
        ASSERT_NE(remembered, nullptr);
        previousFolder = remembered;
        free(remembered);
        ASSERT_EQ(chdir((temp.path / "production").c_str()), 0);
    }
    void TearDown() override {
        session.Close();
        EXPECT_EQ(chdir(previousFolder.c_str()), 0);
    }

    // One warning names path and its kind, or none for a file that is read.
    void ExpectNamedOnce(const std::string& path) const {
        const char* named = GetParam().named;
        size_t naming = 0;
        for (const std::string& warning : log.At(Warning))
            if (warning.find("Ignoring " + path + ":") != std::string::npos) ++naming;
        EXPECT_EQ(naming, named ? 1u : 0u);
        if (named) {
            EXPECT_TRUE(
                log.Contains("Ignoring " + path + ": it is " + named + ", not a regular file"));
        }
    }

    bool Start() { return session.Open(Vec2(160.0f, 90.0f), *window); }

    SdlWindow* window = nullptr;
    TempFolder temp;
    std::string previousFolder;
    ProductionSession session;
    LogCapture log;
};

TEST_P(ProductionFileKinds, AStubIsLoadedOnlyFromARegularFile) {
    Make(ExtraStub, GetParam().kind);
    bool started = false;
    WithoutBlocking(ExtraStub, [&] { started = Start(); });
    EXPECT_TRUE(started) << "a stub the engine does not need changes nothing";
    ASSERT_NE(EngineServices::stubLibrary, nullptr);
    EXPECT_EQ(EngineServices::stubLibrary->Contains("extra"), GetParam().named == nullptr);
    ExpectNamedOnce(ExtraStub);
}

TEST_P(ProductionFileKinds, TheDocumentIsLoadedOnlyFromARegularFile) {
    Make("demo.vtr", GetParam().kind);
    bool started = false;
    WithoutBlocking("demo.vtr", [&] { started = Start(); });
    EXPECT_EQ(started, GetParam().named == nullptr);
    EXPECT_EQ(log.Contains("Cannot play: demo.vtr is missing or unreadable"), !started);
    ExpectNamedOnce("demo.vtr");
}

TEST_P(ProductionFileKinds, TheMusicIsLoadedOnlyFromARegularFile) {
    Make("demo.mp3", GetParam().kind);
    SdlAudio audio;
    ASSERT_TRUE(audio.Open()) << "the tests play through SDL's dummy audio driver";
    bool loaded = false;
    WithoutBlocking("demo.mp3", [&] { loaded = audio.ReplaceMusic(L"demo.mp3"); });
    EXPECT_EQ(loaded, GetParam().named == nullptr);
    ExpectNamedOnce("demo.mp3");
    EXPECT_FALSE(log.Contains("Cannot decode demo.mp3")) << "no second message for the same file";
}

INSTANTIATE_TEST_SUITE_P(StartUp, ProductionFileKinds, ::testing::ValuesIn(KindRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
