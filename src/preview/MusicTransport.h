#pragma once
// The music as the playback control drives it: play from a moment, or pause.
// Positions are seconds from the start of the music file. The preview plugs
// the audio device in; tests record the calls.
class MusicTransport {
public:
    virtual ~MusicTransport() = default;
    virtual void PlayFrom(double seconds) = 0;
    virtual void Pause() = 0;
};
