// The control port's sockets: where it listens and with which permissions,
// replies in order to several clients, lines split across writes, an
// overlong line refused and its connection closed, and the socket file
// removed when it stops; who may connect: at most MaxClients at once, and a
// socket only in a folder other users cannot change, never over a program
// that still answers.
#include "system/ControlServer.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

// One connected client, reading whole lines.
class TestClient {
public:
    explicit TestClient(const std::string& address) {
        if (address.find('/') != std::string::npos) {
            sockaddr_un name{};
            name.sun_family = AF_UNIX;
            // Copying at most one byte less than the field into a zeroed structure keeps the path
            // null-terminated; a longer path would be cut.
            address.copy(name.sun_path, sizeof name.sun_path - 1);
            socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
            connected = connect(socket, reinterpret_cast<sockaddr*>(&name), sizeof name) == 0;
        } else {
            sockaddr_in name{};
            name.sin_family = AF_INET;
            name.sin_port =
                htons(static_cast<uint16_t>(std::stoi(address.substr(address.find(':') + 1))));
            name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socket = ::socket(AF_INET, SOCK_STREAM, 0);
            connected = connect(socket, reinterpret_cast<sockaddr*>(&name), sizeof name) == 0;
        }
    }
    ~TestClient() { close(socket); }

    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test program. The assertion expects one call to take the whole text; on
    // failure it leaves only this helper, not the calling test.
    void Send(const std::string& text) {
        ASSERT_EQ(send(socket, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
    }
    // Reads what has arrived within a moment; false once the server closed.
    bool Poll() {
        pollfd watched{socket, POLLIN, 0};
        // Nothing within 5 ms still counts as open, so true does not mean that data came.
        if (poll(&watched, 1, 5) <= 0) return true;
        char chunk[4096];
        const ssize_t count = recv(socket, chunk, sizeof chunk, 0);
        // Zero is an orderly close and a negative count an error such as a reset; both mean the
        // connection is over.
        if (count <= 0) return false;
        received.append(chunk, static_cast<size_t>(count));
        return true;
    }
    // Splits everything received since the connect, not just what is new. An unfinished tail is
    // left out: "echo one\nech" gives only "echo one".
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = received.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(received.substr(start, end - start));
        return lines;
    }

    int socket = -1;
    bool connected = false;
    std::string received;
};

// What a client run as uid and gid 65534 in a child process reads on address
// until the server closes; "cannot connect" when it cannot.
std::string ReadAsNobody(const std::string& address) {
    // The address is worked out in full before the fork, because parsing and string work may
    // allocate memory, which the child must not do.
    sockaddr_storage name{};
    socklen_t length;
    if (address.find('/') != std::string::npos) {
        auto& local = reinterpret_cast<sockaddr_un&>(name);
        local.sun_family = AF_UNIX;
        address.copy(local.sun_path, sizeof local.sun_path - 1);
        length = sizeof local;
    } else {
        auto& loopback = reinterpret_cast<sockaddr_in&>(name);
        loopback.sin_family = AF_INET;
        loopback.sin_port =
            htons(static_cast<uint16_t>(std::stoi(address.substr(address.find(':') + 1))));
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof loopback;
    }
    int ends[2];
    if (pipe(ends) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        // Only system calls from here on: the parent has other threads.
        const uid_t nobody = 65534;
        // The order matters: supplementary groups go first, then the group ids, then the user ids,
        // since a process that has given up uid 0 may no longer change its groups.
        if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
            setresuid(nobody, nobody, nobody) != 0)
            _exit(2);
        const int socket = ::socket(name.ss_family, SOCK_STREAM, 0);
        // Limits each read to ten seconds, so a server that neither answers nor closes cannot hang
        // the child, and with it the parent.
        const timeval patience{10, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        if (connect(socket, reinterpret_cast<sockaddr*>(&name), length) != 0) {
            (void)!write(ends[1], "cannot connect", 14);
            _exit(1);
        }
        char chunk[512];
        // Passes on what the server sends until it closes or the timeout makes read fail. The
        // negation and the cast only quiet the warning about an unused result.
        for (ssize_t count; (count = read(socket, chunk, sizeof chunk)) > 0;)
            (void)!write(ends[1], chunk, static_cast<size_t>(count));
        _exit(0);
    }
    // Without this the loop below would never end, as the parent itself would keep the pipe's
    // write end open after the child has exited.
    close(ends[1]);
    std::string received;
    char chunk[512];
    for (ssize_t count; (count = read(ends[0], chunk, sizeof chunk)) > 0;)
        received.append(chunk, static_cast<size_t>(count));
    close(ends[0]);
    int status = 0;
    // Reaps the child without looking at its status: a child that could not change its user has
    // written nothing, so the caller sees an empty string.
    waitpid(child, &status, 0);
    return received;
}

class ControlServerTest : public ::testing::Test {
protected:
    // lineCount is the total since the client connected, so a second round with the same client
    // has to raise it.
    struct Expected {
        TestClient* client;
        size_t lineCount;
    };

    // Answers requests on this thread until every client has its lines or
    // closed, as a frame loop would between frames.
    void Serve(std::vector<Expected> clients) {
        // When twenty seconds pass, Serve returns without failing; the checks on the lines
        // afterwards then show what is missing.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            // The first function makes the reply to a request line, the second the reply to a line
            // that is too long.
            server.AnswerPending([](std::string_view line) { return "echo " + std::string(line); },
                                 [] { return std::string("too long"); });
            bool done = true;
            for (const Expected& expected : clients) {
                // Poll stands first so that it runs for each client on each turn, also when
                // another is still waiting. A closed client counts as finished, since no more
                // lines can come from it.
                if (expected.client->Poll() && expected.client->Lines().size() < expected.lineCount)
                    done = false;
            }
            // Checked after a full round, so an empty client list still gives exactly one
            // AnswerPending call.
            if (done || std::chrono::steady_clock::now() > deadline) return;
        }
    }

    // Members are destroyed in reverse order, so the server is gone before the folder its socket
    // may lie in.
    TempFolder temp;
    ControlServer server;
};

TEST_F(ControlServerTest, AUnixSocketIsOnlyTheOwnersAndGoesWhenItStops) {
    const std::string path = (temp.path / "control.sock").string();
    std::string error;
    ASSERT_TRUE(server.Start(path, error)) << error;
    EXPECT_EQ(server.Address(), path);
    struct stat status;
    ASSERT_EQ(lstat(path.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // Reading and writing for the owner and nothing for group or others.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    server.Stop();
    EXPECT_NE(lstat(path.c_str(), &status), 0);
}

TEST_F(ControlServerTest, ALeftOverSocketIsReplacedButNoOtherFile) {
    const std::string stale = (temp.path / "stale.sock").string();
    {
        ControlServer earlier;
        std::string error;
        ASSERT_TRUE(earlier.Start(stale, error)) << error;
        // Leave the file behind as a killed program would.
        ASSERT_EQ(link(stale.c_str(), (temp.path / "kept.sock").c_str()), 0);
    }
    // Moving it back recreates the path as a killed program would leave it, so Start has to tell a
    // dead socket from a live one.
    std::filesystem::rename(temp.path / "kept.sock", stale);
    std::string error;
    EXPECT_TRUE(server.Start(stale, error)) << error;
    server.Stop();

    temp.Write("notes.txt", "keep me");
    // An ordinary file at the path is not a leftover socket: the start must fail, name the file
    // and leave its content untouched.
    EXPECT_FALSE(server.Start((temp.path / "notes.txt").string(), error));
    EXPECT_NE(error.find("notes.txt"), std::string::npos) << error;
    EXPECT_EQ(TempFolder::Read(temp.path / "notes.txt"), "keep me");
}

TEST_F(ControlServerTest, AddressesThatAreNeitherPortNorPathAreRefused) {
    // 65536 is one past the highest port, 80a has a number only at its start, and localhost has no
    // slash that would make it a path.
    for (const char* address : {"", "65536", "-1", "80a", "localhost", "12345678"}) {
        std::string error;
        EXPECT_FALSE(server.Start(address, error)) << address;
        EXPECT_NE(error.find("neither a port number"), std::string::npos) << error;
    }
}

TEST_F(ControlServerTest, RepliesGoToTheirClientsInOrderOverTCP) {
    std::string error;
    // Port 0 lets the system choose a free port, so the real one has to be read from Address
    // afterwards.
    ASSERT_TRUE(server.Start("0", error)) << error;
    EXPECT_EQ(server.Address().rfind("127.0.0.1:", 0), 0u) << server.Address();
    TestClient first(server.Address()), second(server.Address());
    ASSERT_TRUE(first.connected && second.connected);
    // The second request is cut in the middle: "tw" must wait in the server until "o\n" completes
    // it, while the other client's line comes in between. That line ends in a carriage return and
    // line feed, and neither may show up in the echo.
    first.Send("one\ntw");
    second.Send("alpha\r\n");
    first.Send("o\nthree\n");
    Serve({{&first, 3}, {&second, 1}});
    EXPECT_EQ(first.Lines(), (std::vector<std::string>{"echo one", "echo two", "echo three"}));
    EXPECT_EQ(second.Lines(), std::vector<std::string>{"echo alpha"});
}

TEST_F(ControlServerTest, ManyRequestsAtOnceAreAllAnsweredInOrder) {
    const std::string path = (temp.path / "many.sock").string();
    std::string error;
    ASSERT_TRUE(server.Start(path, error)) << error;
    TestClient client(path);
    ASSERT_TRUE(client.connected);
    std::string burst;
    // Five times the limit and three more, so the burst cannot fit in flight at once and does not
    // end on a multiple of the limit.
    const size_t count = ControlServer::MaxRequestsInFlight * 5 + 3;
    for (size_t i = 0; i < count; ++i) burst += std::to_string(i) + "\n";
    client.Send(burst);
    Serve({{&client, count}});
    const std::vector<std::string> lines = client.Lines();
    ASSERT_EQ(lines.size(), count);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(lines[i], "echo " + std::to_string(i));
}

TEST_F(ControlServerTest, AnOverlongLineIsRefusedAndOnlyItsConnectionCloses) {
    const std::string path = (temp.path / "long.sock").string();
    std::string error;
    ASSERT_TRUE(server.Start(path, error)) << error;
    TestClient talker(path), other(path);
    ASSERT_TRUE(talker.connected && other.connected);
    talker.Send("first\n");
    // One byte over the limit and no line feed, so the server has to refuse it by length without
    // waiting for the line to end. The earlier request must still get its reply first.
    talker.Send(std::string(ControlServer::MaxLineBytes + 1, 'x'));
    Serve({{&talker, 2}});
    EXPECT_EQ(talker.Lines(), (std::vector<std::string>{"echo first", "too long"}));
    bool open = true;
    // Up to 400 polls of 5 ms, about two seconds, for the close that follows the refusal.
    for (int i = 0; i < 400 && open; ++i) open = talker.Poll();
    EXPECT_FALSE(open) << "the connection stayed open";

    other.Send("still here\n");
    Serve({{&other, 1}});
    EXPECT_EQ(other.Lines(), std::vector<std::string>{"echo still here"});
}

TEST_F(ControlServerTest, AClientThatLeavesMidLineCostsOnlyItsConnection) {
    const std::string path = (temp.path / "leave.sock").string();
    std::string error;
    ASSERT_TRUE(server.Start(path, error)) << error;
    {
        // The inner block closes this client with its line unfinished; the fragment must not
        // become a request or be joined to the next client's text.
        TestClient leaving(path);
        leaving.Send("half a li");
    }
    TestClient staying(path);
    staying.Send("whole\n");
    Serve({{&staying, 1}});
    EXPECT_EQ(staying.Lines(), std::vector<std::string>{"echo whole"});
}

TEST_F(ControlServerTest, AClientThatNeverReadsIsDroppedAndTheOthersGoOn) {
    const std::string path = (temp.path / "unread.sock").string();
    std::string error;
    ASSERT_TRUE(server.Start(path, error)) << error;
    TestClient deaf(path), other(path);
    ASSERT_TRUE(deaf.connected && other.connected);
    // Each reply is 1 MiB: far more of them than may wait unsent.
    const size_t requests = ControlServer::MaxUnsentBytes / (1u << 20) * 3;
    std::string burst;
    for (size_t i = 0; i < requests; ++i) burst += "big\n";
    deaf.Send(burst);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    size_t answered = 0;
    // The client is not read from in this loop, so replies pile up once the kernel's buffers are
    // full. The deadline ends the loop if the count of answers stops short of the requests.
    while (answered < requests && std::chrono::steady_clock::now() < deadline) {
        answered += server.AnswerPending(
            [](std::string_view) { return std::string(1u << 20, 'r'); }, [] { return ""; });
    }
    // Now it reads: what reached it is what the kernel held, then the end.
    size_t received = 0;
    for (char chunk[65536];;) {
        pollfd watched{deaf.socket, POLLIN, 0};
        // Five seconds of silence also end the reading, so a connection that was wrongly kept open
        // cannot hang the test.
        if (poll(&watched, 1, 5000) <= 0) break;
        const ssize_t count = recv(deaf.socket, chunk, sizeof chunk, 0);
        if (count <= 0) break;
        received += static_cast<size_t>(count);
    }
    // The shift turns the number of 1 MiB replies into bytes; receiving less than that shows that
    // some replies were thrown away.
    EXPECT_LT(received, requests << 20) << "every reply was kept for it";

    other.Send("still here\n");
    Serve({{&other, 1}});
    EXPECT_EQ(other.Lines(), std::vector<std::string>{"echo still here"});
}

TEST_F(ControlServerTest, AClientOverTheMostIsRefusedAndTheOthersGoOn) {
    LogCapture log;
    std::string error;
    ASSERT_TRUE(server.Start("0", error)) << error;
    std::vector<std::unique_ptr<TestClient>> clients;
    std::vector<Expected> expected;
    // Fills each place before the extra client connects, and has each client send a line so that
    // Serve can confirm it was let in.
    for (size_t i = 0; i < ControlServer::MaxClients; ++i) {
        clients.push_back(std::make_unique<TestClient>(server.Address()));
        ASSERT_TRUE(clients.back()->connected);
        clients.back()->Send("first " + std::to_string(i) + "\n");
        expected.push_back({clients.back().get(), 1});
    }
    TestClient extra(server.Address());
    // The connect succeeds even for a client to be refused, because the kernel queues it before
    // the server decides; the refusal arrives as a line of text.
    ASSERT_TRUE(extra.connected);
    expected.push_back({&extra, 1});
    Serve(expected);
    // The number 16 is written out here and in the log text below, so a change of MaxClients needs
    // both changed too.
    EXPECT_EQ(extra.Lines(),
              std::vector<std::string>{R"({"ok":false,"error":"The control port already has 16 )"
                                       R"(clients, its most; close one and connect again."})"});
    bool open = true;
    for (int i = 0; i < 400 && open; ++i) open = extra.Poll();
    EXPECT_FALSE(open) << "the refused connection stayed open";
    Serve({});
    EXPECT_EQ(log.CountAt(Warning), 1u);
    EXPECT_TRUE(log.Contains("Refused a control connection: 16 clients are connected already."));

    for (auto& client : clients) client->Send("again\n");
    // Takes out the refused client, whose connection is closed; the others now wait for two lines,
    // counting the one they already have.
    expected.pop_back();
    for (Expected& wanted : expected) wanted.lineCount = 2;
    Serve(expected);
    for (size_t i = 0; i < clients.size(); ++i) {
        EXPECT_EQ(clients[i]->Lines(),
                  (std::vector<std::string>{"echo first " + std::to_string(i), "echo again"}));
    }

    // One leaves: its place is free again once the server has seen it go.
    clients.pop_back();
    std::vector<std::string> lines;
    // The server may not have noticed the departure yet. A client that comes too early reads the
    // refusal instead of its echo, so the test connects afresh, up to 100 times.
    for (int attempt = 0; attempt < 100 && lines != std::vector<std::string>{"echo late"};
         ++attempt) {
        TestClient next(server.Address());
        next.Send("late\n");
        Serve({{&next, 1}});
        lines = next.Lines();
    }
    EXPECT_EQ(lines, std::vector<std::string>{"echo late"});
}

TEST_F(ControlServerTest, AnotherUsersClientIsRefusedEvenWhereItCouldConnect) {
    if (geteuid() != 0) GTEST_SKIP() << "running a client as another user needs root";
    // The temporary folder open to pass through, and the socket opened up after
    // it was made: the server's own check must refuse the other user.
    std::filesystem::permissions(
        temp.path, std::filesystem::perms::owner_all | std::filesystem::perms::others_exec);
    const std::string path = (temp.path / "open.sock").string();
    for (const std::string& address : {path, std::string("0")}) {
        LogCapture log;
        std::string error;
        ASSERT_TRUE(server.Start(address, error)) << error;
        // A port has no file whose mode could be opened, so only the Unix socket needs this step.
        if (address == path) chmod(path.c_str(), 0666);
        // This thread is blocked while the child reads and does not call AnswerPending, so the
        // server has to send the refusal and close without its help.
        EXPECT_EQ(ReadAsNobody(server.Address()),
                  R"({"ok":false,"error":"Connections from other users are refused: the )"
                  R"(control port answers only the user running the preview."})"
                  "\n")
            << address;
        Serve({});
        EXPECT_EQ(log.At(Warning).size(), 1u) << address;
        EXPECT_TRUE(
            log.Contains("Refused a control connection from uid 65534: only uid 0, who "
                         "runs the preview, may connect."))
            << address;
        // Its own user still gets in.
        TestClient own(server.Address());
        own.Send("mine\n");
        Serve({{&own, 1}});
        EXPECT_EQ(own.Lines(), std::vector<std::string>{"echo mine"}) << address;
        // The same server object is started again on the next address, so it has to be stopped
        // first.
        server.Stop();
    }
}

TEST_F(ControlServerTest, ASocketOnlyGoesWhereOtherUsersCannotReplaceIt) {
    struct FolderCase {
        const char* folder;  // made under the temporary folder, the socket in it
        mode_t mode;
        bool accepted;
        const char* named;  // the folder the refusal names
    };
    const FolderCase cases[] = {
        {"private", 0700, true, ""},
        {"readable", 0755, true, ""},
        {"shared", 0777, false, "shared"},
        {"sticky", 01777, true, ""},            // as /tmp: others remove only their own files
        {"open/private", 0777, false, "open"},  // an open folder above: the private one can go
    };
    for (const FolderCase& test : cases) {
        const std::filesystem::path folder = temp.path / test.folder;
        std::filesystem::create_directories(folder);
        // Set explicitly, because the mode of a newly made folder depends on the umask of the
        // process.
        chmod(folder.c_str(), test.mode);
        // Here the mode in the table is not what the inner folder ends up with: the upper folder
        // gets 0777 and the inner one 0700. Only a check of the folders above can then refuse it.
        if (std::string(test.folder) == "open/private") {
            chmod((temp.path / "open").c_str(), 0777);
            chmod(folder.c_str(), 0700);
        }
        const std::string path = (folder / "control.sock").string();
        std::string error;
        EXPECT_EQ(server.Start(path, error), test.accepted) << test.folder << ": " << error;
        if (!test.accepted) {
            EXPECT_NE(error.find("The folder " + (temp.path / test.named).string() +
                                 " can be written by other users"),
                      std::string::npos)
                << error;
            // The refusal must come before a socket is made, so nothing may be left at the path.
            EXPECT_FALSE(std::filesystem::exists(path)) << test.folder;
        }
        // Runs after a refused start as well as a successful one, so Stop has to cope with a
        // server that is not running.
        server.Stop();
    }
}

TEST_F(ControlServerTest, AFolderOfAnotherUserOrAnOpenGroupIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    const std::filesystem::path theirs = temp.path / "theirs", group = temp.path / "group";
    std::filesystem::create_directories(theirs);
    std::filesystem::create_directories(group);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    // The owner stays root, and only the group is foreign. With mode 0770 its members could
    // replace the socket, so the group's write permission alone must cause the refusal.
    ASSERT_EQ(chown(group.c_str(), 0, 65534), 0);
    ASSERT_EQ(chmod(group.c_str(), 0770), 0);
    std::string error;
    EXPECT_FALSE(server.Start((theirs / "control.sock").string(), error));
    EXPECT_NE(error.find(theirs.string() + " belongs to another user"), std::string::npos) << error;
    EXPECT_FALSE(server.Start((group / "control.sock").string(), error));
    EXPECT_NE(error.find(group.string() + " can be written by other users"), std::string::npos)
        << error;
}

TEST_F(ControlServerTest, ASocketAProgramStillAnswersOnIsLeftAlone) {
    const std::string path = (temp.path / "busy.sock").string();
    ControlServer first;
    std::string error;
    ASSERT_TRUE(first.Start(path, error)) << error;
    EXPECT_FALSE(server.Start(path, error));
    // Compared as a whole, so a change to the wording in the server has to be made here too.
    EXPECT_EQ(error, "A program already answers on the control socket " + path +
                         "; it is left as it is and the control port is not started.");
    // Connecting through the path shows that the failed start neither removed nor replaced the
    // first server's socket file.
    TestClient client(path);
    EXPECT_TRUE(client.connected) << "the first server lost its socket";
}

}  // namespace
