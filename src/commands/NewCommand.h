#pragma once
// "cadence new FOLDER [--music FILE] [--bpm N] [--length BEATS]": makes a
// production that plays, previews, checks and exports at once: the starter
// documents (written by the loader and saver, so canonical), the engine's
// stub library and the music (an MP3 copied, another format encoded with
// ffmpeg, or silence of --length beats). The tempo is --bpm, else found in the
// music, else 120; the movie lasts the music's whole bars.
#include <string>
#include <vector>

// arguments: those after "new". 0 when the production was made; 1 when the
// folder is not empty (nothing written) or a step failed; 2 for a usage error.
int RunNewCommand(const std::vector<std::string>& arguments);

std::string NewUsage();
