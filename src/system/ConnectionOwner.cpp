/*
 * Finds the uid behind the far end of a TCP socket by matching addresses against the kernel's text
 * tables. OfPeer asks the socket for its two names and FromAddress turns them into endpoints.
 * FindInTable cuts a table into lines and fields and parses the ends it finds into the same form,
 * so comparing is plain equality. Nothing is kept between calls.
 */
#include "system/ConnectionOwner.h"

#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Eight digits at most, so no shift pushes a digit out of the 32 bits: "1F90" grows as 1, 1F, 1F9,
// 1F90, which is 8080. After a false return value may hold part of the number.
bool ParseHex(std::string_view text, uint32_t& value) {
    if (text.empty() || text.size() > 8) return false;
    value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return true;
}

// Nineteen digits at most: the largest such number is below 2^64, so the sum cannot overflow.
bool ParseDecimal(std::string_view text, uint64_t& value) {
    if (text.empty() || text.size() > 19) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

// "0100007F:1F90" (IPv4) or 32 hex digits and a port (IPv6). The kernel
// prints each 32-bit word of the address as a number in the machine's own
// byte order, so copying the number back gives the address's bytes.
bool ParseEndpoint(std::string_view text, ConnectionOwner::Endpoint& endpoint) {
    const size_t colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    const std::string_view address = text.substr(0, colon);
    uint32_t port;
    // Exactly four digits keep the port within 0xFFFF, so the cast below loses nothing.
    if (text.size() - colon - 1 != 4 || !ParseHex(text.substr(colon + 1), port)) return false;
    endpoint = {};
    endpoint.port = static_cast<uint16_t>(port);
    if (address.size() == 8) {
        uint32_t word;
        if (!ParseHex(address, word)) return false;
        endpoint.address[10] = endpoint.address[11] = 0xff;
        // On a little-endian machine "0100007F" becomes the number 0x0100007F, whose bytes in
        // memory are 7F 00 00 01: 127.0.0.1.
        std::memcpy(endpoint.address.data() + 12, &word, 4);
        return true;
    }
    if (address.size() != 32) return false;
    // The address is converted word by word because the byte order is swapped within a word, not
    // across all 16 bytes.
    for (size_t i = 0; i < 4; ++i) {
        uint32_t word;
        if (!ParseHex(address.substr(i * 8, 8), word)) return false;
        std::memcpy(endpoint.address.data() + i * 4, &word, 4);
    }
    return true;
}

// A run of blanks counts as one separator, so a padded line yields no empty fields. The views
// point into the text behind line, which must outlive them.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) break;
        size_t end = line.find_first_of(" \t", start);
        if (end == std::string_view::npos) end = line.size();
        fields.push_back(line.substr(start, end - start));
        at = end;
    }
    return fields;
}

// A file that cannot be opened gives an empty string, in which FindInTable matches nothing.
std::string ReadAll(const char* path) {
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<ConnectionOwner::Endpoint> ConnectionOwner::FromAddress(
    const sockaddr_storage& name) {
    Endpoint endpoint;
    if (name.ss_family == AF_INET) {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in&>(name);
        endpoint.address[10] = endpoint.address[11] = 0xff;
        // The address is already in network order and is copied as bytes; the port becomes a host
        // number, as ParseEndpoint yields it.
        std::memcpy(endpoint.address.data() + 12, &ipv4.sin_addr, 4);
        endpoint.port = ntohs(ipv4.sin_port);
        return endpoint;
    }
    if (name.ss_family == AF_INET6) {
        const auto& ipv6 = reinterpret_cast<const sockaddr_in6&>(name);
        std::memcpy(endpoint.address.data(), &ipv6.sin6_addr, 16);
        endpoint.port = ntohs(ipv6.sin6_port);
        return endpoint;
    }
    return std::nullopt;
}

std::optional<uint32_t> ConnectionOwner::FindInTable(std::string_view table, const Endpoint& local,
                                                     const Endpoint& remote) {
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ...
    enum { Local = 1, Remote = 2, Uid = 7, Inode = 9, FieldCount = 10 };
    std::optional<uint32_t> owner;
    size_t at = 0;
    while (at < table.size()) {
        size_t end = table.find('\n', at);
        if (end == std::string_view::npos) end = table.size();
        const std::vector<std::string_view> fields = Fields(table.substr(at, end - at));
        at = end + 1;
        Endpoint lineLocal, lineRemote;
        uint64_t uid, inode;
        // The order matters: the field count is checked before a field is indexed, and uid is
        // compared only once ParseDecimal has set it. The table's heading line is dropped here
        // too, as its words are no endpoints.
        if (fields.size() < FieldCount || !ParseEndpoint(fields[Local], lineLocal) ||
            !ParseEndpoint(fields[Remote], lineRemote) || !ParseDecimal(fields[Uid], uid) ||
            !ParseDecimal(fields[Inode], inode) || uid > UINT32_MAX)
            continue;
        if (!(lineLocal == local && lineRemote == remote) || inode == 0) continue;
        // A second matching line with the same uid is fine; with another uid the owner is
        // ambiguous and none is given.
        if (owner && *owner != uid) return std::nullopt;
        owner = static_cast<uint32_t>(uid);
    }
    return owner;
}

std::optional<uint32_t> ConnectionOwner::OfPeer(int socket, std::string& why) {
    sockaddr_storage ours{}, theirs{};
    socklen_t oursLength = sizeof ours, theirsLength = sizeof theirs;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&ours), &oursLength) != 0 ||
        getpeername(socket, reinterpret_cast<sockaddr*>(&theirs), &theirsLength) != 0) {
        why = std::string("the connection's addresses cannot be read: ") + std::strerror(errno);
        return std::nullopt;
    }
    const std::optional<Endpoint> local = FromAddress(ours), peer = FromAddress(theirs);
    if (!local || !peer) {
        why = "the connection is not TCP over IPv4 or IPv6";
        return std::nullopt;
    }
    // The peer's socket is IPv4 or dual-stack IPv6 whatever ours is: look in both tables.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        // The ends are swapped because the peer's own line is wanted: if we are port 8080 and the
        // peer is port 50000, that line has 50000 as local and 8080 as remote. Our own line would
        // give our own uid.
        if (std::optional<uint32_t> owner = FindInTable(ReadAll(table), *peer, *local))
            return owner;
    }
    why = "no live socket of the connection is listed in /proc/net/tcp or /proc/net/tcp6";
    return std::nullopt;
}
