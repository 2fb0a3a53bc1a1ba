/*
 * Collects changed paths in a set and hands them over together once quietMs has passed since the
 * latest Add, which restarts the wait each time.
 */
#include "preview/ChangeDebouncer.h"

void ChangeDebouncer::Add(const std::string& path, uint32_t nowMs) {
    paths.insert(path);
    lastChangeMs = nowMs;
}

std::vector<std::string> ChangeDebouncer::TakeSettled(uint32_t nowMs) {
    // Unsigned difference: safe across a wrap of the counter.
    if (paths.empty() || nowMs - lastChangeMs < quietMs) return {};
    std::vector<std::string> settled(paths.begin(), paths.end());
    paths.clear();
    return settled;
}

uint32_t ChangeDebouncer::MsUntilSettled(uint32_t nowMs) const {
    // With quietMs 150, a call 100 ms after the last Add gives 50.
    uint32_t quietFor = nowMs - lastChangeMs;
    return quietFor >= quietMs ? 0 : quietMs - quietFor;
}
