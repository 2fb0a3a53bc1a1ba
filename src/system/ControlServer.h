#pragma once
// The listening side of a line-based control port: TCP on 127.0.0.1 or a
// Unix socket (mode 0600), any number of clients, one request per line. A
// thread of its own does all the socket work and only queues lines; the
// owner answers them on its own thread, between frames, and each reply goes
// back to its client in the order of its requests. It does not read the
// requests. Only the user running it may connect: a connection from another
// user (found from the kernel's socket tables over TCP, from the socket's
// credentials on a Unix socket), one whose user cannot be found, or one over
// MaxClients gets one refusal line and is closed. Every client's buffers are
// bounded: a line over MaxLineBytes gets the owner's refusal and the
// connection is then closed; a client that stops reading its replies, or
// leaves, loses only its own connection.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class ControlServer {
public:
    static constexpr size_t MaxLineBytes = 1u << 20;
    // Replies waiting for a client that does not read them, beyond which it is dropped.
    static constexpr size_t MaxUnsentBytes = 16u << 20;
    // Requests of one client waiting for an answer; reading it pauses beyond this.
    static constexpr size_t MaxRequestsInFlight = 64;
    // Clients connected at once; the next is refused.
    static constexpr size_t MaxClients = 16;

    ControlServer() = default;
    ~ControlServer();  // Stop
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // address: a port number (TCP on 127.0.0.1 only; 0 lets the system pick)
    // or a path containing "/" (a Unix socket, made with mode 0600 before it
    // listens, removed by Stop). A socket path is refused in a folder other
    // users could write to (unless it has the sticky bit, as /tmp does) and
    // where a program already answers. False with a sentence in error.
    bool Start(const std::string& address, std::string& error);
    // Closes every connection and the listening socket, and removes the socket file.
    void Stop();
    bool Running() const { return thread.joinable(); }
    // "127.0.0.1:PORT" or the socket's path.
    const std::string& Address() const { return address; }

    // Called on the server's thread each time requests were queued: the hook
    // that wakes an owner waiting for events. Set before Start.
    void SetWakeUp(std::function<void()> wake) { wakeUp = std::move(wake); }

    // Answers every queued request with answer(line) (on the caller's thread),
    // in order; a line that was too long gets tooLong() and its connection is
    // closed after the reply. Logs the warnings of refused connections there
    // too. Returns how many requests were answered.
    size_t AnswerPending(const std::function<std::string(std::string_view)>& answer,
                         const std::function<std::string()>& tooLong);

private:
    struct Request {
        uint64_t client;
        std::string line;
        bool tooLong;
    };
    struct Reply {
        uint64_t client;
        std::string text;  // ends in a line end
        bool close;
    };
    struct Client {
        uint64_t id;
        int socket;
        std::string received;  // bytes after the last complete line
        std::string unsent;
        size_t unsentFrom = 0;
        size_t inFlight = 0;
        bool closing = false;  // no more reading; closed once its replies are out
    };

    void Run();
    void Accept();
    // Empty when the new connection may stay; else the refusal's sentence,
    // with what to log in warning.
    std::string Refusal(int socket, std::string& warning) const;
    // False when the client is gone.
    bool Receive(Client& client);
    void QueueLines(Client& client);
    bool Send(Client& client);
    void TakeReplies();
    void Wake();

    std::string address;
    std::string socketPath;  // set when a Unix socket file is ours to remove
    bool unixSocket = false;
    int listening = -1;
    int wakeRead = -1, wakeWrite = -1;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::function<void()> wakeUp;

    std::mutex lock;  // guards requests, replies and warnings
    std::vector<Request> requests;
    std::vector<Reply> replies;
    std::vector<std::string> warnings;  // logged on the owner's thread

    // The server thread's own.
    std::vector<Client> clients;
    uint64_t nextClient = 1;
};
