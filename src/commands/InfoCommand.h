#pragma once
// "cadence info [FILE]" (default "demo.vtr"): a short human summary of one
// document: its nodes by class, the movie's length in beats and seconds at its
// tempo, its clips track by track, the stubs it carries and the bytes its
// meshes and textures hold. It reads; it changes nothing.
#include <string>
#include <vector>

// arguments: those after "info". 0 when the document loads, 1 when it holds
// none, 2 for a usage error.
int RunInfoCommand(const std::vector<std::string>& arguments);
