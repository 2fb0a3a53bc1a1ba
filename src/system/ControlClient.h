#pragma once
// The asking side of a control port, for programs that drive the preview
// (measurements, tests): one connection, one request line sent and its reply
// line read at a time, blocking. It knows nothing of what requests mean.
#include <string>

class ControlClient {
public:
    // address as the server takes it: a port on 127.0.0.1 or a socket path
    // containing "/". replySeconds bounds each wait for a reply (0: no bound).
    explicit ControlClient(const std::string& address, int replySeconds = 0);
    ~ControlClient();
    ControlClient(const ControlClient&) = delete;
    ControlClient& operator=(const ControlClient&) = delete;

    bool Connected() const { return connected; }
    // Sends request (without its line end) and returns the reply line, or
    // empty when the connection failed or closed.
    std::string Ask(const std::string& request);

private:
    int socket = -1;
    bool connected = false;
    std::string received;  // read past the last reply
};
