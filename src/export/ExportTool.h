#pragma once
// The export ("cadence export", or the cadence-export alias): renders a
// production off-line, frame by frame at exact times, into PNG files or a video. It runs
// the player's start-up on a hidden window (without any display when DISPLAY
// is not set) and draws the movie's final picture into an off-screen target
// of the chosen size instead of the window.
#include <string>
#include <vector>

// arguments: the command line after "export". The exit status: 0 when
// everything was written, 2 with the usage on standard error when the
// arguments are invalid, 1 with a logged message when the production's folder
// cannot be entered, the production cannot be loaded or the output cannot be
// written,
// 128 + the signal's number (130, 143) when SIGINT or SIGTERM stopped it after
// the frame in progress, with the output closed and holding the frames done.
int RunExport(const std::vector<std::string>& arguments);
