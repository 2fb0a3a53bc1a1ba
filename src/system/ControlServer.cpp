/*
 * Carries request lines from local clients to whichever thread calls AnswerPending, and the reply
 * lines back. Run, on a thread of its own, polls the sockets; QueueLines puts complete lines into
 * requests, AnswerPending takes them and fills replies, and TakeReplies hands those to the clients
 * still connected. A byte in a pipe, written by Wake, gets Run out of poll. The lock guards
 * requests, replies and warnings; the client list has no lock, as it belongs to Run's thread until
 * Stop has joined it.
 */
#include "system/ControlServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "system/ConnectionOwner.h"
#include "system/Logger.h"
#include "system/PrivateFolder.h"

namespace {

// Start asks for this before it calls Stop, whose close and unlink calls may change errno.
std::string Reason() { return std::strerror(errno); }

// Five digits at most, so stoi cannot overflow: "99999" is converted and then fails the range
// test. Signs and blanks are refused. 0 passes and lets the kernel pick a port.
bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    port = std::stoi(text);
    return port <= 65535;
}

// What is at a socket path before we bind there: nothing, a socket file left by
// a program that ended without removing it (nobody listens), or something to
// leave alone.
enum class Leftover { None, Stale, Answering, Other };

// Uses lstat so that a symbolic link counts as Other instead of being followed to its target.
// Refused connections mark a socket file without a listener, the one case in which Start removes
// the file.
Leftover FindLeftover(const std::string& path, const sockaddr_un& name) {
    struct stat status;
    if (lstat(path.c_str(), &status) != 0) return Leftover::None;
    if (!S_ISSOCK(status.st_mode)) return Leftover::Other;
    // Not blocking: a listener with a full queue answers too, later.
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (probe < 0) return Leftover::Other;
    const bool connected =
        connect(probe, reinterpret_cast<const sockaddr*>(&name), sizeof name) == 0;
    // Saved before close, which may overwrite errno.
    const int failure = errno;
    close(probe);
    if (connected || failure == EAGAIN) return Leftover::Answering;
    return failure == ECONNREFUSED ? Leftover::Stale : Leftover::Other;
}

// A one-line refusal a client gets before its connection is closed.
void Refuse(int socket, const std::string& sentence) {
    // The sentence goes into the JSON unescaped, so it must hold no quote, backslash or line feed;
    // the texts Refusal returns have none.
    const std::string line = R"({"ok":false,"error":")" + sentence + "\"}\n";
    // A fresh connection's send buffer always holds one line.
    (void)!send(socket, line.data(), line.size(), MSG_NOSIGNAL);
    close(socket);
}

}  // namespace

// Destroying a std::thread that is still joinable ends the program, so the thread has to be joined
// first.
ControlServer::~ControlServer() { Stop(); }

// A "/" in text chooses a Unix socket, otherwise it must be a port. Failures after a socket may
// have been opened go through Stop, which undoes whatever part was set up.
bool ControlServer::Start(const std::string& text, std::string& error) {
    if (Running()) {
        error = "The control port is already listening.";
        return false;
    }
    int port = 0;
    if (text.find('/') != std::string::npos) {
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        // A path as long as sun_path is refused too, as the terminating zero copied below needs
        // the last byte.
        if (text.size() >= sizeof name.sun_path) {
            error = "The control socket path " + text + " is longer than " +
                    std::to_string(sizeof name.sun_path - 1) + " bytes.";
            return false;
        }
        std::memcpy(name.sun_path, text.c_str(), text.size() + 1);
        // Another user who can change the folder could put a socket of theirs in our place.
        std::string folderError;
        if (!PrivateFolder::Holds(text, folderError)) {
            error = folderError + " The control socket " + text +
                    " is not made there: choose a folder only you can write.";
            return false;
        }
        switch (FindLeftover(text, name)) {
            case Leftover::Answering:
                error = "A program already answers on the control socket " + text +
                        "; it is left as it is and the control port is not started.";
                return false;
            // bind fails on a path that exists, even if nobody listens there.
            case Leftover::Stale: unlink(text.c_str()); break;
            case Leftover::Other:
            case Leftover::None: break;  // bind names what is in the way
        }
        listening = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        // Nobody can connect between bind and listen, so the file is 0600 before anyone can.
        if (listening < 0 ||
            bind(listening, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0) {
            error = "Cannot make the control socket " + text + ": " + Reason();
            Stop();
            return false;
        }
        // Set only after bind has succeeded, because Stop unlinks this path: a file that was in
        // the way must stay.
        socketPath = text;
        if (chmod(text.c_str(), S_IRUSR | S_IWUSR) != 0 || listen(listening, 16) != 0) {
            error = "Cannot listen on the control socket " + text + ": " + Reason();
            Stop();
            return false;
        }
        unixSocket = true;
        address = text;
    } else if (ParsePort(text, port)) {
        unixSocket = false;
        sockaddr_in name{};
        name.sin_family = AF_INET;
        name.sin_port = htons(static_cast<uint16_t>(port));
        name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never another interface
        listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        const int on = 1;
        // Lets a restarted server bind its port while old connections on it are still in
        // TIME_WAIT.
        if (listening >= 0) setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (listening < 0 ||
            bind(listening, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 ||
            listen(listening, 16) != 0) {
            error = "Cannot listen on 127.0.0.1 port " + text + ": " + Reason();
            Stop();
            return false;
        }
        // For port 0 the kernel has chosen a number by now; reading the name back puts the real
        // one in address.
        socklen_t length = sizeof name;
        getsockname(listening, reinterpret_cast<sockaddr*>(&name), &length);
        address = "127.0.0.1:" + std::to_string(ntohs(name.sin_port));
    } else {
        error = "The control address " + text +
                " is neither a port number (0 to 65535) nor a socket path containing \"/\".";
        return false;
    }
    // Neither end may block: Run reads until the pipe is empty, and Wake must return even if it is
    // full.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = "Cannot start the control port: " + Reason();
        Stop();
        return false;
    }
    wakeRead = pipeEnds[0];
    wakeWrite = pipeEnds[1];
    // An earlier Stop leaves this true, and Run would return at once. The thread starts last, when
    // the descriptors and unixSocket it reads are set.
    stopping = false;
    thread = std::thread(&ControlServer::Run, this);
    return true;
}

// The thread is joined before anything is closed, since Run uses the clients and descriptors
// without a lock. It must not be called from wakeUp, which runs on that thread: a thread cannot
// join itself. On a server that is not running it finds nothing to undo.
void ControlServer::Stop() {
    if (thread.joinable()) {
        stopping = true;
        Wake();
        thread.join();
    }
    for (Client& client : clients) close(client.socket);
    clients.clear();
    for (int* descriptor : {&listening, &wakeRead, &wakeWrite}) {
        if (*descriptor >= 0) close(*descriptor);
        *descriptor = -1;
    }
    if (!socketPath.empty()) unlink(socketPath.c_str());
    socketPath.clear();
    // Requests left over from this run must not be answered in the next one.
    std::lock_guard<std::mutex> guard(lock);
    requests.clear();
    replies.clear();
    warnings.clear();
}

void ControlServer::Wake() {
    const char byte = 1;
    if (wakeWrite >= 0) (void)!write(wakeWrite, &byte, 1);  // a full pipe wakes already
}

// Both lists are swapped out under the lock and answered without it, so Run can go on queueing
// while answer works. Every request gets exactly one reply, in order, because Run counts a
// client's inFlight down by one per reply. The result counts requests: warnings alone give 0.
size_t ControlServer::AnswerPending(const std::function<std::string(std::string_view)>& answer,
                                    const std::function<std::string()>& tooLong) {
    std::vector<Request> taken;
    std::vector<std::string> refused;
    {
        std::lock_guard<std::mutex> guard(lock);
        taken.swap(requests);
        refused.swap(warnings);
    }
    for (const std::string& warning : refused) LOG_WARNING("%s", warning.c_str());
    if (taken.empty()) return 0;
    std::vector<Reply> answered;
    answered.reserve(taken.size());
    for (Request& request : taken) {
        std::string text = request.tooLong ? tooLong() : answer(request.line);
        // The line feed ends the reply for the client, so a text with one inside would be read as
        // two replies.
        text += '\n';
        answered.push_back({request.client, std::move(text), request.tooLong});
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        for (Reply& reply : answered) replies.push_back(std::move(reply));
    }
    // Comes after the replies are queued, so that Run finds them when it wakes.
    Wake();
    return taken.size();
}

// In watched, entry 0 is the pipe, entry 1 the listening socket and entry i + 2 belongs to
// clients[i]. That pairing holds only while the client list keeps its order, so clients are
// removed after the walk and accepted last.
void ControlServer::Run() {
    std::vector<pollfd> watched;
    while (!stopping) {
        watched.clear();
        watched.push_back({wakeRead, POLLIN, 0});
        watched.push_back({listening, POLLIN, 0});
        for (const Client& client : clients) {
            short events = 0;
            // A client at its limit is not polled for input: what it sends waits in the kernel's
            // buffers until replies bring inFlight down.
            if (!client.closing && client.inFlight < MaxRequestsInFlight) events |= POLLIN;
            if (client.unsentFrom < client.unsent.size()) events |= POLLOUT;
            watched.push_back({client.socket, events, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) break;
        if (watched[0].revents) {
            char drain[64];
            // The pipe is emptied before the replies are taken. The other way round, a reply
            // queued between the two steps would lose its wake byte and lie there until something
            // else ended the poll.
            while (read(wakeRead, drain, sizeof drain) > 0) {}
        }
        TakeReplies();
        // Clients accepted below are not in watched yet: walk only those polled.
        const size_t polled = watched.size() - 2;
        std::vector<uint64_t> gone;
        for (size_t i = 0; i < polled && i < clients.size(); ++i) {
            Client& client = clients[i];
            const short events = watched[i + 2].revents;
            bool alive = true;
            if (events & (POLLIN | POLLHUP | POLLERR)) alive = Receive(client);
            // Tried without waiting for POLLOUT, so replies taken in this round go out at once;
            // what the socket does not accept is polled for in the next round.
            if (alive) alive = Send(client);
            // A closing client leaves once every reply it is owed has gone out.
            if (alive && client.closing && client.inFlight == 0 &&
                client.unsentFrom == client.unsent.size())
                alive = false;
            if (!alive) gone.push_back(client.id);
        }
        // Looked up by id, as each erase shifts the positions of the clients behind it.
        for (uint64_t id : gone) {
            auto found = std::find_if(clients.begin(), clients.end(),
                                      [id](const Client& client) { return client.id == id; });
            close(found->socket);
            clients.erase(found);
        }
        if (watched[1].revents & POLLIN) Accept();
    }
}

// Several connections may be waiting, so it accepts until accept4 fails; the listening socket does
// not block, so an empty queue ends the loop.
void ControlServer::Accept() {
    for (;;) {
        const int socket = accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (socket < 0) return;
        std::string warning;
        const std::string refusal = Refusal(socket, warning);
        if (refusal.empty()) {
            // A descriptor number can be reused after close, but nextClient only counts up, so a
            // late reply cannot reach a newer client.
            clients.push_back(Client{nextClient++, socket, {}, {}, 0, 0, false});
            continue;
        }
        {
            // Queued first: whoever sees the refusal finds the warning waiting.
            std::lock_guard<std::mutex> guard(lock);
            warnings.push_back(std::move(warning));
        }
        Refuse(socket, refusal);
        if (wakeUp) wakeUp();
    }
}

// Returns the sentence for the client, or an empty string to accept it; warning is the text for
// the log and is set only on refusal.
std::string ControlServer::Refusal(int socket, std::string& warning) const {
    // Whoever may send requests may rewrite the document and write files as
    // this user: only this user's own programs may.
    std::optional<uint32_t> owner;
    std::string why;
    if (unixSocket) {
        ucred peer{};
        socklen_t length = sizeof peer;
        // The kernel recorded these credentials when the connection was made; the client does not
        // send them.
        if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0) owner = peer.uid;
        else why = Reason();
    } else {
        owner = ConnectionOwner::OfPeer(socket, why);
    }
    const uint32_t user = geteuid();
    // An owner that cannot be determined is refused just like a foreign one.
    if (!owner) {
        warning = "Refused a control connection whose user cannot be found: " + why + ".";
        return "The user of this connection cannot be found, so it is refused: the control "
               "port answers only the user running the preview.";
    }
    if (*owner != user) {
        warning = "Refused a control connection from uid " + std::to_string(*owner) +
                  ": only uid " + std::to_string(user) + ", who runs the preview, may connect.";
        return "Connections from other users are refused: the control port answers only the "
               "user running the preview.";
    }
    // The new connection is not in the list yet, so this test admits exactly MaxClients.
    if (clients.size() >= MaxClients) {
        warning = "Refused a control connection: " + std::to_string(MaxClients) +
                  " clients are connected already.";
        return "The control port already has " + std::to_string(MaxClients) +
               " clients, its most; close one and connect again.";
    }
    return {};
}

// Reads one chunk per round, so a client that sends without pause does not hold up the others.
// False tells Run to drop the client.
bool ControlServer::Receive(Client& client) {
    if (client.closing || client.inFlight >= MaxRequestsInFlight) return true;
    char chunk[65536];
    const ssize_t count = recv(client.socket, chunk, sizeof chunk, 0);
    if (count == 0) return false;  // a line it had not finished is dropped with it
    // Nothing to read yet, or an interrupting signal, is no reason to drop the client.
    if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    client.received.append(chunk, static_cast<size_t>(count));
    QueueLines(client);
    return true;
}

// Cuts complete lines off received until the client has MaxRequestsInFlight outstanding; the rest
// stays for a later call from Receive or TakeReplies. With "a\r\nb\nc" it queues "a" and "b",
// start moves to 3 and then 5, and "c" is kept.
void ControlServer::QueueLines(Client& client) {
    std::vector<Request> lines;
    size_t start = 0;
    while (!client.closing && client.inFlight + lines.size() < MaxRequestsInFlight) {
        const size_t end = client.received.find('\n', start);
        const size_t length = (end == std::string::npos ? client.received.size() : end) - start;
        // An unfinished line is measured too, so one that never ends cannot grow the buffer
        // without limit. The request marked tooLong still earns a reply, after which the client is
        // closed.
        if (length > MaxLineBytes) {
            lines.push_back({client.id, {}, true});
            client.closing = true;
            client.received.clear();
            start = 0;
            break;
        }
        if (end == std::string::npos) break;
        size_t trimmed = length;
        if (trimmed > 0 && client.received[start + trimmed - 1] == '\r') --trimmed;
        lines.push_back({client.id, client.received.substr(start, trimmed), false});
        start = end + 1;
    }
    client.received.erase(0, start);
    if (lines.empty()) return;
    // Needs no lock, as only Run's thread touches the count.
    client.inFlight += lines.size();
    {
        std::lock_guard<std::mutex> guard(lock);
        for (Request& request : lines) requests.push_back(std::move(request));
    }
    // The lock is released by now, so a thread woken by this can enter AnswerPending at once.
    if (wakeUp) wakeUp();
}

// Writes as much as the socket takes and remembers the place: if 4 of 10 bytes go out, unsentFrom
// is 4 and the next call goes on from there. True keeps the client. MSG_NOSIGNAL turns a closed
// peer into an error instead of a SIGPIPE that could end the program.
bool ControlServer::Send(Client& client) {
    while (client.unsentFrom < client.unsent.size()) {
        const ssize_t count = send(client.socket, client.unsent.data() + client.unsentFrom,
                                   client.unsent.size() - client.unsentFrom, MSG_NOSIGNAL);
        if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        client.unsentFrom += static_cast<size_t>(count);
    }
    client.unsent.clear();
    client.unsentFrom = 0;
    return true;
}

void ControlServer::TakeReplies() {
    std::vector<Reply> taken;
    {
        std::lock_guard<std::mutex> guard(lock);
        taken.swap(replies);
    }
    for (Reply& reply : taken) {
        auto found = std::find_if(clients.begin(), clients.end(), [&reply](const Client& client) {
            return client.id == reply.client;
        });
        if (found == clients.end()) continue;  // it left; its replies go nowhere
        Client& client = *found;
        // A client dropped below has its count set to 0 while later replies in taken may still be
        // for it; the test keeps the count from going below zero.
        if (client.inFlight > 0) --client.inFlight;
        // Only bytes not yet sent count, together with the new reply.
        if (client.unsent.size() - client.unsentFrom + reply.text.size() > MaxUnsentBytes) {
            // It does not read: drop it rather than hold its replies without end.
            client.closing = true;
            // With nothing in flight and nothing unsent, Run's test for closing clients removes it
            // in the same round.
            client.inFlight = 0;
            client.unsent.clear();
            client.unsentFrom = 0;
            shutdown(client.socket, SHUT_RDWR);
            continue;
        }
        client.unsent += reply.text;
        if (reply.close) client.closing = true;
        // Lines held back while it had too many in flight can go now.
        if (!client.closing) QueueLines(client);
    }
}
