#pragma once
// A music transport that plays nothing, for a PlaybackControl in tests that
// only need the transport's time.
#include "preview/MusicTransport.h"

class SilentMusic : public MusicTransport {
public:
    void PlayFrom(double) override {}
    void Pause() override {}
};
