#pragma once
// The player ("cadence play"): plays a production from its start to its end,
// in sync with its music, on a full-screen window.

// Log to stderr, audio, window and context, start-up, music and clock, frame
// loop, shut-down. The arguments (after "play") are quality options and the
// production's folder (default: the working folder). The process exit status:
// 0 after a run, 2 for invalid arguments (with the usage on standard error), 1
// when the player could not start (no such folder, no display, no OpenGL 4.3,
// missing stubs or production).
#include <string>
#include <vector>

int RunPlayer(const std::vector<std::string>& arguments = {});

// The player's help: usage, options and an example, ending in a newline.
std::string PlayerUsage();
