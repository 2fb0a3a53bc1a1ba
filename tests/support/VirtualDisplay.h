#pragma once
// A private X server (Xvfb) of a chosen screen size for tests that run the
// player as a child process. The server picks a free display number itself,
// and does not reset between clients, so one child after another can connect.
#include <sys/types.h>

#include <string>

class VirtualDisplay {
public:
    VirtualDisplay(int widthPx, int heightPx);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N" for DISPLAY, or empty when the server did not start (see Failure).
    const std::string& Name() const { return name; }
    const std::string& Failure() const { return failure; }

private:
    pid_t pid = -1;
    std::string name;
    std::string failure;
};
