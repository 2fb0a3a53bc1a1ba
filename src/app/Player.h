#pragma once
// The player program: plays the production in the working directory from its
// start to its end, in sync with its music, on a full-screen window.

// Log to stderr, audio, window and context, start-up, music and clock, frame
// loop, shut-down. The arguments (after the program's name) are quality
// options only, or --help. The process exit status: 0 after a run or the help,
// 1 when the player could not start (invalid arguments, no display, no OpenGL
// 4.3, missing stubs or production).
#include <string>
#include <vector>

int RunPlayer(const std::vector<std::string>& arguments = {});

// Usage text of the player, several lines, ending in a newline.
std::string PlayerUsage();
