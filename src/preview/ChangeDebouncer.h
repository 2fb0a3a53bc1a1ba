#pragma once
// Gathers changed file names until the folder has been quiet for a while, so
// that a save made in several writes, or by writing a new file and renaming it
// over the old one, is handled once, after its last write.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class ChangeDebouncer {
public:
    static constexpr uint32_t DefaultQuietMs = 150;

    explicit ChangeDebouncer(uint32_t quietMs = DefaultQuietMs) : quietMs(quietMs) {}

    void Add(const std::string& path, uint32_t nowMs);
    // Every name gathered, each once in name order, once nothing was added for
    // quietMs; empty before that.
    std::vector<std::string> TakeSettled(uint32_t nowMs);
    bool Pending() const { return !paths.empty(); }
    // How long from nowMs until TakeSettled gives the pending names: 0 when it
    // would now; only meaningful while Pending.
    uint32_t MsUntilSettled(uint32_t nowMs) const;

private:
    uint32_t quietMs;
    uint32_t lastChangeMs = 0;
    std::set<std::string> paths;
};
