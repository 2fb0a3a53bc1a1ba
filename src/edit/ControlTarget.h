#pragma once
// What the control port asks of the program that shows the document, beyond
// editing it: the transport (time, play, pause, loop), saving as its save key
// does, and a picture of the next frame. The preview implements it; tests
// stand in for it.
#include <cstddef>
#include <string>

struct TransportState {
    float beat = 0;
    float length = 0;
    float beatsPerMinute = 0;
    bool playing = false;
    bool looping = false;  // loopFrom and loopTo hold the loop
    float loopFrom = 0;
    float loopTo = 0;
};

class ControlTarget {
public:
    virtual ~ControlTarget() = default;
    virtual TransportState Transport() const = 0;
    virtual void Seek(float beat) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // from < to, both finite (checked by the caller).
    virtual void SetLoop(float from, float to) = 0;
    virtual void ClearLoop() = 0;
    // As the save key: false with the reason in error.
    virtual bool Save(std::string& file, size_t& bytes, std::string& error) = 0;
    // Draws the next frame and writes it, without anything drawn over the
    // movie, as a PNG at file (relative to the production folder); returns
    // once the file is complete, with the picture's size. False with the
    // reason in error. file is not empty (checked by the caller).
    virtual bool WriteFrame(const std::string& file, int& widthPx, int& heightPx,
                            std::string& error) = 0;
};
