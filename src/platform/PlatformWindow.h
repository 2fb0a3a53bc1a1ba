#pragma once
// The window as the frame loop sees it: one waiting event handled per call,
// the Escape key, whether the window still exists, and presenting a frame.
// It says nothing about how the window or its OpenGL context were made.
class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    // Handles at most one waiting event; closing the window clears IsRunning.
    virtual void PumpMessage() = 0;
    // True when Escape is down now or was pressed since the last call.
    virtual bool TakeEscape() = 0;
    virtual bool IsRunning() const = 0;
    // True when a termination signal asked the program to end; IsRunning is false then.
    virtual bool SignalReceived() const { return false; }
    // Shows what was drawn to the window's framebuffer since the last call.
    virtual void Present() = 0;
};
