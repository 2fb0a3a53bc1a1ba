// Who may use the built preview's control port, run under a virtual display:
// a client run as another user (through setpriv) is refused over TCP and
// cannot open the Unix socket, and what it asked changes nothing; the same
// client run as the preview's own user works; a client over the most allowed
// at once is refused while the others go on.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestProduction.h"
#include "support/VirtualDisplay.h"
#include "system/ControlClient.h"
#include "system/ControlServer.h"

namespace fs = std::filesystem;

namespace {

const char PlayerPath[] = CADENCE_BINARY_DIR "/bin/cadence";
const char ClientScript[] = CADENCE_SOURCE_DIR "/tools/cadence_control.py";
// The system's own Python: a per-user installation is not another user's to run.
const char Python[] = "/usr/bin/python3";
const int DeadlineSeconds = 120;  // hang guards, far above any normal run
const char Nobody[] = "65534";
const char ListeningAt[] = "Control port listening on ";

class PreviewControlAccessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = std::make_unique<VirtualDisplay>(640, 480); }
    static void TearDownTestSuite() { display.reset(); }

    void SetUp() override {
        ASSERT_TRUE(fs::exists(PlayerPath)) << "build the cadence target first: " << PlayerPath;
        ASSERT_FALSE(display->Name().empty()) << display->Failure();
        TestProduction::Write(temp, "production");
        temp.Write("production/demo.vtr", TestProduction::MovieDocument(60, 32));
        // The other user may pass through the temporary folder and run the
        // client from a folder of its own; the control socket stays 0600.
        fs::permissions(temp.path,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directories(clientFolder);
        fs::copy_file(ClientScript, clientFolder / "cadence_control.py");
        chmod(clientFolder.c_str(), 0755);
        chmod((clientFolder / "cadence_control.py").c_str(), 0644);
    }

    // Whether a client can be run as another user here: root is needed (CI
    // runs as root), and then setpriv must be there.
    bool CanRunAsNobody() {
        if (geteuid() != 0) return false;
        std::string version;
        const ChildResult result =
            RunChild("setpriv", {"--version"}, temp.path.string(), {},
                     (temp.path / "setpriv.log").string(), DeadlineSeconds, version);
        EXPECT_TRUE(result.exited && result.exitStatus == 0)
            << "setpriv is needed (scripts/setup installs util-linux)";
        EXPECT_TRUE(fs::exists(Python)) << Python << " is needed (scripts/setup installs python3)";
        return true;
    }

    // Starts the preview with --control control; the address its log names.
    std::string StartPreview(const std::string& control) {
        const bool started =
            preview.Start(PlayerPath, {"--preview", "--size", "320x180", "--control", control},
                          (temp.path / "production").string(),
                          {{"DISPLAY", display->Name()},
                           {"SDL_AUDIODRIVER", std::string("dummy")},
                           {"ASAN_OPTIONS", std::string("detect_leaks=0")}},
                          (temp.path / "preview.log").string());
        if (!started || !preview.WaitForOutput(ListeningAt, DeadlineSeconds)) return {};
        const std::string log = preview.Output();
        const size_t from = log.find(ListeningAt) + sizeof ListeningAt - 1;
        return log.substr(from, log.find('\n', from) - from);
    }

    // Runs the client with one request, as the other user when asNobody; its
    // exit status, and its output in output.
    int RunClient(bool asNobody, const std::string& address, const std::string& request,
                  std::string& output) {
        const std::vector<std::string> client = {
            Python, (clientFolder / "cadence_control.py").string(), address, request};
        std::vector<std::string> arguments = {std::string("--reuid=") + Nobody,
                                              std::string("--regid=") + Nobody, "--clear-groups"};
        arguments.insert(arguments.end(), client.begin(), client.end());
        if (!asNobody) arguments.assign(client.begin() + 1, client.end());
        const ChildResult result =
            RunChild(asNobody ? "setpriv" : Python, arguments, clientFolder.string(),
                     {{"HOME", clientFolder.string()}}, (temp.path / "client.log").string(),
                     DeadlineSeconds, output);
        return result.exited ? result.exitStatus : -1;
    }

    // A request that changes the document: the first clip's length set to 12.
    static std::string ClipEdit(ControlClient& client) {
        const std::string nodes = client.Ask(R"({"do": "nodes"})");
        const size_t clip = nodes.find(R"("node":"Clip")");
        const size_t id = nodes.rfind(R"("id":)", clip);
        if (clip == std::string::npos || id == std::string::npos) return "no clip in " + nodes;
        return R"({"do": "set", "id": )" + std::to_string(std::atoi(nodes.c_str() + id + 5)) +
               R"(, "slot": "Clip Length", "value": 12})";
    }

    static std::unique_ptr<VirtualDisplay> display;
    TempFolder temp;
    const fs::path clientFolder = temp.path / "client";
    ChildProcess preview;
};

std::unique_ptr<VirtualDisplay> PreviewControlAccessTest::display;

const char OtherUsersRefused[] =
    R"({"ok":false,"error":"Connections from other users are refused: the control port )"
    R"(answers only the user running the preview."})";

TEST_F(PreviewControlAccessTest, OverTcpAnotherUserIsRefusedAndChangesNothing) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "running a client as another user needs root";
    const std::string address = StartPreview("0");
    ASSERT_EQ(address.rfind("127.0.0.1:", 0), 0u) << preview.Output();
    const std::string port = address.substr(address.find(':') + 1);
    ControlClient own(port, DeadlineSeconds);
    ASSERT_TRUE(own.Connected());
    ASSERT_NE(own.Ask(R"({"do": "pause"})").find(R"("ok":true)"), std::string::npos);
    const std::string edit = ClipEdit(own);
    const std::string before = own.Ask(R"({"do": "state"})");
    ASSERT_NE(before.find(R"("unsaved":false,"undo":0)"), std::string::npos) << before;

    std::string output;
    EXPECT_EQ(RunClient(true, port, edit, output), 1) << output;
    EXPECT_EQ(output, std::string(OtherUsersRefused) + "\n");
    EXPECT_TRUE(preview.WaitForOutput(
        "Refused a control connection from uid 65534: only uid 0, who runs the preview, may "
        "connect.",
        DeadlineSeconds))
        << preview.Output();
    EXPECT_EQ(own.Ask(R"({"do": "state"})"), before);

    // The same client as the preview's own user is obeyed.
    EXPECT_EQ(RunClient(false, port, edit, output), 0) << output;
    EXPECT_NE(output.find(R"("Clip Length":{"default":12})"), std::string::npos) << output;
    const std::string after = own.Ask(R"({"do": "state"})");
    EXPECT_NE(after.find(R"("unsaved":true,"undo":1)"), std::string::npos) << after;
}

TEST_F(PreviewControlAccessTest, AnotherUserCannotOpenTheUnixSocket) {
    if (!CanRunAsNobody()) GTEST_SKIP() << "running a client as another user needs root";
    const std::string socketPath = (temp.path / "control.sock").string();
    ASSERT_EQ(StartPreview(socketPath), socketPath) << preview.Output();
    ControlClient own(socketPath, DeadlineSeconds);
    ASSERT_TRUE(own.Connected());
    ASSERT_NE(own.Ask(R"({"do": "pause"})").find(R"("ok":true)"), std::string::npos);
    const std::string edit = ClipEdit(own);
    const std::string before = own.Ask(R"({"do": "state"})");

    std::string output;
    EXPECT_EQ(RunClient(true, socketPath, edit, output), 1) << output;
    EXPECT_NE(output.find("PermissionError"), std::string::npos) << output;
    EXPECT_EQ(own.Ask(R"({"do": "state"})"), before);

    EXPECT_EQ(RunClient(false, socketPath, edit, output), 0) << output;
    EXPECT_NE(output.find(R"("ok":true)"), std::string::npos) << output;
}

TEST_F(PreviewControlAccessTest, AClientOverTheMostIsRefusedWhileTheOthersGoOn) {
    const std::string address = StartPreview("0");
    ASSERT_EQ(address.rfind("127.0.0.1:", 0), 0u) << preview.Output();
    const std::string port = address.substr(address.find(':') + 1);
    std::vector<std::unique_ptr<ControlClient>> clients;
    for (size_t i = 0; i < ControlServer::MaxClients; ++i) {
        clients.push_back(std::make_unique<ControlClient>(port, DeadlineSeconds));
        ASSERT_NE(clients.back()->Ask(R"({"do": "state"})").find(R"("ok":true)"), std::string::npos)
            << "client " << i + 1;
    }
    ControlClient extra(port, DeadlineSeconds);
    EXPECT_EQ(extra.Ask(R"({"do": "state"})"),
              R"({"ok":false,"error":"The control port already has 16 clients, its most; )"
              R"(close one and connect again."})");
    EXPECT_EQ(extra.Ask(R"({"do": "state"})"), "") << "the refused connection stayed open";
    EXPECT_TRUE(preview.WaitForOutput(
        "Refused a control connection: 16 clients are connected already.", DeadlineSeconds))
        << preview.Output();
    for (size_t i = 0; i < clients.size(); ++i) {
        EXPECT_NE(clients[i]->Ask(R"({"do": "state"})").find(R"("ok":true)"), std::string::npos)
            << "client " << i + 1;
    }
}

}  // namespace
