/*
 * Connects once, in the constructor, and then trades lines over that socket: Ask writes a request
 * and reads until a line feed arrives. Bytes that follow the line feed stay in received for the
 * next Ask. When connecting failed, Ask returns an empty string without using the socket.
 */
#include "system/ControlClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>

ControlClient::ControlClient(const std::string& address, int replySeconds) {
    if (address.find('/') != std::string::npos) {
        sockaddr_un name{};
        name.sun_family = AF_UNIX;
        address.copy(name.sun_path, sizeof name.sun_path - 1);
        socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected =
            socket >= 0 && connect(socket, reinterpret_cast<sockaddr*>(&name), sizeof name) == 0;
    } else {
        sockaddr_in name{};
        name.sin_family = AF_INET;
        name.sin_port = htons(static_cast<uint16_t>(std::atoi(address.c_str())));
        name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        connected =
            socket >= 0 && connect(socket, reinterpret_cast<sockaddr*>(&name), sizeof name) == 0;
    }
    if (connected && replySeconds > 0) {
        // The bound applies to one recv, so a reply that arrives in pieces starts it anew with
        // each piece.
        timeval patience{replySeconds, 0};
        setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    }
}

ControlClient::~ControlClient() {
    if (socket >= 0) close(socket);
}

std::string ControlClient::Ask(const std::string& request) {
    if (!connected) return "";
    const std::string line = request + "\n";
    if (send(socket, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return "";
    for (;;) {
        // The buffer is searched before the socket is read: a reply that came along with an
        // earlier one is returned without waiting.
        const size_t end = received.find('\n');
        if (end != std::string::npos) {
            std::string reply = received.substr(0, end);
            received.erase(0, end + 1);
            return reply;
        }
        char chunk[65536];
        const ssize_t count = recv(socket, chunk, sizeof chunk, 0);
        if (count <= 0) return "";
        received.append(chunk, static_cast<size_t>(count));
    }
}
