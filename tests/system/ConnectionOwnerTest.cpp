// Finding the user at the far end of a loopback TCP connection: table lines
// as the kernel writes them on this (little-endian) machine, the client's
// line told from ours, IPv4-mapped and IPv6 lines, sockets already closed,
// malformed lines passed over; and a real connection of this process.
#include "system/ConnectionOwner.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

namespace {

using Endpoint = ConnectionOwner::Endpoint;

Endpoint Loopback4(uint8_t last, uint16_t port) {
    Endpoint endpoint;
    endpoint.address[10] = endpoint.address[11] = 0xff;
    endpoint.address[12] = 127;
    endpoint.address[15] = last;
    endpoint.port = port;
    return endpoint;
}

// The IPv6 loopback address ::1, which has only its last byte set and no ffff marker, so it never
// equals a Loopback4 endpoint.
Endpoint Loopback6(uint16_t port) {
    Endpoint endpoint;
    endpoint.address[15] = 1;
    endpoint.port = port;
    return endpoint;
}

const char Header[] =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  "
    "timeout inode\n";
// The preview listens on 127.0.0.1:4711 (0x1267); the client's end is port 54321 (0xD431).
const char Listening[] =
    "   0: 0100007F:1267 00000000:0000 0A 00000000:00000000 00:00000000 "
    "00000000     0        0 41234 1 0000000000000000 100 0 0 10 0\n";
// The kernel prints an address as a 32-bit word in host order, so the bytes 7F 00 00 01 read
// 0100007F here, while the port is printed as a plain number. The uid is 1000 and the inode 51234.
const char ClientLine[] =
    "   1: 0100007F:D431 0100007F:1267 01 00000000:00000000 00:00000000 "
    "00000000  1000        0 51234 1 0000000000000000 20 4 30 10 -1\n";
// The same connection seen from the accepting end: the two addresses are swapped and the uid is 0.
// A lookup that ignored the direction could answer 0 in place of 1000.
const char ServerLine[] =
    "   2: 0100007F:1267 0100007F:D431 01 00000000:00000000 00:00000000 "
    "00000000     0        0 51235 1 0000000000000000 20 4 30 10 -1\n";

// Lookups pass Client as the local end and Server as the remote one, because in the line of the
// client's own socket the client's address stands in the local column.
const Endpoint Client = Loopback4(1, 54321);
const Endpoint Server = Loopback4(1, 4711);

// One table text, the two ends to look for and the uid expected; an empty owner means the lookup
// must give no answer rather than a guess.
struct TableCase {
    const char* name;
    std::string table;
    Endpoint local, remote;
    std::optional<uint32_t> owner;
};

TEST(ConnectionOwner, FindsTheUidOfTheLineWhoseEndsAreThePeersAndOurs) {
    const std::string v6Header =
        "  sl  local_address                         remote_address                        st "
        "tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";
    // In tcp6 lines each of the four 32-bit words is byte-swapped separately: the mapped marker 00
    // 00 FF FF prints as FFFF0000 and the last word of ::1 as 01000000. Two live lines with uids
    // 1000 and 2000 for the same ends must give no owner. In the last case sizeof counts the
    // terminating null, so taking off 2 drops both that and the line feed.
    const TableCase cases[] = {
        {"the client's line, not ours", std::string(Header) + Listening + ServerLine + ClientLine,
         Client, Server, 1000u},
        {"only our own line", std::string(Header) + Listening + ServerLine, Client, Server,
         std::nullopt},
        {"ends the other way round", std::string(Header) + ClientLine, Server, Client,
         std::nullopt},
        {"another client address", std::string(Header) + ClientLine, Loopback4(2, 54321), Server,
         std::nullopt},
        {"another client port", std::string(Header) + ClientLine, Loopback4(1, 54322), Server,
         std::nullopt},
        {"an IPv4-mapped line of tcp6",
         v6Header +
             "   0: 0000000000000000FFFF00000100007F:D431 0000000000000000FFFF00000100007F:1267 "
             "01 00000000:00000000 00:00000000 00000000  1001        0 7001 1 0 20 4 30 10 -1\n",
         Client, Server, 1001u},
        {"an IPv6 loopback line",
         v6Header +
             "   0: 00000000000000000000000001000000:D431 00000000000000000000000001000000:1267 "
             "01 00000000:00000000 00:00000000 00000000  1002        0 7002 1 0 20 4 30 10 -1\n",
         Loopback6(54321), Loopback6(4711), 1002u},
        // A socket its program has closed is listed with uid 0 and no inode: not root's.
        {"a closed socket's line",
         std::string(Header) + "   1: 0100007F:D431 0100007F:1267 06 00000000:00000000 "
                               "03:00001770 00000000     0        0 0 3 0000000000000000\n",
         Client, Server, std::nullopt},
        {"two live lines that disagree",
         std::string(Header) + ClientLine +
             "   3: 0100007F:D431 0100007F:1267 01 00000000:00000000 00:00000000 00000000  "
             "2000        0 51236 1 0000000000000000 20 4 30 10 -1\n",
         Client, Server, std::nullopt},
        {"empty text", "", Client, Server, std::nullopt},
        {"the header alone", Header, Client, Server, std::nullopt},
        {"no line end after the last line",
         std::string(Header) + std::string(ClientLine, sizeof ClientLine - 2), Client, Server,
         1000u},
    };
    for (const TableCase& test : cases) {
        EXPECT_EQ(ConnectionOwner::FindInTable(test.table, test.local, test.remote), test.owner)
            << test.name;
    }
}

TEST(ConnectionOwner, MalformedLinesArePassedOverAndTheRestStillRead) {
    // Each entry is the client's line with one thing wrong, so that field alone must cause the
    // refusal. For example, 99999999999 is beyond 4294967295, the largest 32-bit uid, and must not
    // wrap round to some other user.
    const char* malformed[] = {
        "   1: 0100007F:D431 0100007F:1267 01\n",  // cut short
        "   1: 0100G07F:D431 0100007F:1267 01 00000000:00000000 00:00000000 00000000  "
        "1000        0 51234 1\n",  // not hex
        "   1: 00007F:D431 0100007F:1267 01 00000000:00000000 00:00000000 00000000  "
        "1000        0 51234 1\n",  // six hex digits of address
        "   1: 0100007F:0D431 0100007F:1267 01 00000000:00000000 00:00000000 00000000  "
        "1000        0 51234 1\n",  // five of port
        "   1: 0100007FD431 0100007F:1267 01 00000000:00000000 00:00000000 00000000  "
        "1000        0 51234 1\n",  // no colon
        "   1: 0100007F:D431 0100007F:1267 01 00000000:00000000 00:00000000 00000000  "
        "-1000        0 51234 1\n",  // uid not a number
        "   1: 0100007F:D431 0100007F:1267 01 00000000:00000000 00:00000000 00000000  "
        "99999999999        0 51234 1\n",  // uid past 32 bits
        "   1: 0100007F:D431 0100007F:1267 01 00000000:00000000 00:00000000 00000000  "
        "1000        0 x 1\n",  // inode not a number
    };
    for (const char* line : malformed) {
        // Alone, the bad line must yield no owner, even though its ends may look like the wanted
        // ones.
        EXPECT_EQ(ConnectionOwner::FindInTable(std::string(Header) + line, Client, Server),
                  std::nullopt)
            << line;
        // With the good line after it the answer must be 1000: a bad line neither ends the scan
        // nor counts as a second, disagreeing owner.
        EXPECT_EQ(
            ConnectionOwner::FindInTable(std::string(Header) + line + ClientLine, Client, Server),
            1000u)
            << line;
    }
}

TEST(ConnectionOwner, AddressesOfOtherFamiliesHaveNoEndpoint) {
    sockaddr_storage name{};
    auto& ipv4 = reinterpret_cast<sockaddr_in&>(name);
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(4711);
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(ConnectionOwner::FromAddress(name), Server);
    // Only the family changes; the port and address bytes stay as they were, so the empty result
    // can come from nothing but the family check.
    name.ss_family = AF_UNIX;
    EXPECT_EQ(ConnectionOwner::FromAddress(name), std::nullopt);
}

// A listener on 127.0.0.1 and a client of this process connected to it, over
// the given family (AF_INET6 connects to ::ffff:127.0.0.1).
struct LoopbackConnection {
    // Sets up the connection in one thread and leaves accepted at -1 if a step fails, so tests
    // check that descriptor before they use it.
    explicit LoopbackConnection(int family) {
        sockaddr_in name{};
        name.sin_family = AF_INET;
        name.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        listening = socket(AF_INET, SOCK_STREAM, 0);
        socklen_t length = sizeof name;
        // The port in name is still 0, which makes bind pick a free one; getsockname then writes
        // the chosen port back into name for the connects below.
        if (bind(listening, reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 ||
            listen(listening, 1) != 0 ||
            getsockname(listening, reinterpret_cast<sockaddr*>(&name), &length) != 0)
            return;
        client = socket(family, SOCK_STREAM, 0);
        // errno is read directly after socket, before another call can overwrite it.
        unsupported = client < 0 && errno == EAFNOSUPPORT;
        bool connected;
        if (family == AF_INET) {
            connected = connect(client, reinterpret_cast<sockaddr*>(&name), sizeof name) == 0;
        } else {
            // The listener is IPv4 only, so an IPv6 socket reaches it through the mapped address.
            // The kernel then lists the client's end in the tcp6 table, which is the case this
            // branch brings about.
            sockaddr_in6 mapped{};
            mapped.sin6_family = AF_INET6;
            mapped.sin6_port = name.sin_port;
            inet_pton(AF_INET6, "::ffff:127.0.0.1", &mapped.sin6_addr);
            connected = connect(client, reinterpret_cast<sockaddr*>(&mapped), sizeof mapped) == 0;
        }
        // The kernel completes the handshake into the listen queue, so connect returns before
        // accept is called and one thread can do both.
        if (connected) accepted = accept(listening, nullptr, nullptr);
    }
    ~LoopbackConnection() {
        // Descriptors at -1 were never opened, or were closed by the test itself, and are skipped.
        for (int descriptor : {accepted, client, listening})
            if (descriptor >= 0) close(descriptor);
    }
    int listening = -1, client = -1, accepted = -1;
    bool unsupported = false;  // a kernel without IPv6 has no IPv6 clients either
};

TEST(ConnectionOwner, AConnectionOfThisProcessIsThisUsers) {
    for (int family : {AF_INET, AF_INET6}) {
        LoopbackConnection connection(family);
        if (connection.unsupported) continue;
        ASSERT_GE(connection.accepted, 0) << "family " << family;
        std::string why;
        // The client's socket was made by this process, so its owner is the effective user,
        // whichever that is on the machine running the test.
        EXPECT_EQ(ConnectionOwner::OfPeer(connection.accepted, why), geteuid())
            << "family " << family << ": " << why;
    }
}

TEST(ConnectionOwner, AClientThatAlreadyClosedHasNoOwner) {
    LoopbackConnection connection(AF_INET);
    ASSERT_GE(connection.accepted, 0);
    close(connection.client);
    // Keeps the destructor from closing the same number again, which by then could belong to
    // another descriptor.
    connection.client = -1;
    // Its end waits for ours to close, listed without a live socket.
    std::string why;
    // The kernel may need a moment to show the close, so this asks up to 200 times, 10 ms apart,
    // about two seconds in all.
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (!ConnectionOwner::OfPeer(connection.accepted, why)) break;
        usleep(10000);
    }
    // Asked once more after the loop, so that the result and the reason checked next come from the
    // same call.
    EXPECT_EQ(ConnectionOwner::OfPeer(connection.accepted, why), std::nullopt);
    EXPECT_NE(why.find("/proc/net/tcp"), std::string::npos) << why;
}

}  // namespace
