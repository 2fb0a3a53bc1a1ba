#pragma once
// "cadence check [FOLDER]": starts the production in FOLDER (default: the
// working folder) the way the player would, without playing: both documents
// load, every stub of the library and of the documents analyses, every pass of
// both documents builds and links a program off-screen, and the music decodes.
// Each problem is printed once, then one summary line. For an author's CI.
#include <string>
#include <vector>

// arguments: those after "check". 0 when no Error was found (warnings allowed,
// a music that does not decode among them), 1 otherwise, 2 for a usage error.
int RunCheckCommand(const std::vector<std::string>& arguments);
