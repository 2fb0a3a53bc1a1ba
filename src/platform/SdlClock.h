#pragma once
// The platform's millisecond clock (SDL's tick counter, 32 bits).
#include "platform/Clock.h"

class SdlClock : public Clock {
public:
    uint32_t NowMs() override;
};
