#pragma once
// Which user owns the far end of a TCP connection made on this machine, read
// from the kernel's socket tables (/proc/net/tcp, and /proc/net/tcp6 for
// IPv6 and IPv4-mapped sockets): the line whose local end is the peer's and
// whose remote end is ours carries the uid of the program that made it. It
// does not see other machines or network namespaces, and it gives no owner
// for a line without a live socket (inode 0: a socket its program has
// already closed, which the kernel lists as root's).
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class ConnectionOwner {
public:
    // One end of a connection; an IPv4 address is kept in its IPv6-mapped
    // form (::ffff:a.b.c.d), so both tables compare alike.
    struct Endpoint {
        std::array<uint8_t, 16> address{};
        uint16_t port = 0;
        bool operator==(const Endpoint& other) const {
            return address == other.address && port == other.port;
        }
    };

    // The endpoint of an AF_INET or AF_INET6 address; nullopt for any other family.
    static std::optional<Endpoint> FromAddress(const sockaddr_storage& name);

    // The uid on the line of table (the text of /proc/net/tcp or tcp6) whose
    // local end is local and remote end is remote. Lines that do not parse are
    // passed over; nullopt when no live socket matches, or two disagree.
    static std::optional<uint32_t> FindInTable(std::string_view table, const Endpoint& local,
                                               const Endpoint& remote);

    // The owner of the other end of the connected TCP socket; nullopt with a
    // sentence in why when it cannot be found.
    static std::optional<uint32_t> OfPeer(int socket, std::string& why);
};
