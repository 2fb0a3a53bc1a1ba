/*
 * Starts an Xvfb child and blocks in the constructor until it reports a display number through a
 * pipe or closes its end; the destructor terminates and reaps it. When a step fails, the name
 * stays empty and a reason is kept instead, so callers check that before connecting.
 */
#include "support/VirtualDisplay.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

VirtualDisplay::VirtualDisplay(int widthPx, int heightPx) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        failure = "cannot make a pipe for Xvfb";
        return;
    }
    std::string screen = std::to_string(widthPx) + "x" + std::to_string(heightPx) + "x24";
    std::string displayFd = std::to_string(pipeEnds[1]);
    pid = fork();
    if (pid == 0) {
        close(pipeEnds[0]);
        int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) {
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
        }
        // Xvfb writes the display number it chose to the pipe once it listens.
        execlp("Xvfb", "Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must give up its own write end: while it stayed open, the read below would never
    // see end of file if Xvfb exited without writing.
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        failure = "cannot fork for Xvfb";
        return;
    }
    std::string number;
    char character;
    while (read(pipeEnds[0], &character, 1) == 1 && character != '\n') number += character;
    close(pipeEnds[0]);
    if (number.empty()) {
        failure = "Xvfb did not start (is the xvfb package installed?)";
        return;
    }
    name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}
