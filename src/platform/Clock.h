#pragma once
// A millisecond counter that wraps at 2^32: only unsigned differences of its
// readings carry meaning. The frame loop reads time through it so tests can
// stand in for the platform's clock.
#include <cstdint>

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t NowMs() = 0;
};
