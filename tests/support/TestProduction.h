#pragma once
// The smallest production the player can play: the required shader stubs, a
// movie of one clip without a scene, and its loading screen.
#include <string>

#include "support/TempFolder.h"

namespace TestProduction {

// A document whose movie has one clip from beat 0 to lengthInBeats, clearing
// the G-buffer, at the given tempo.
std::string MovieDocument(float beatsPerMinute, float lengthInBeats);

// Writes "engine/main/" with every required stub, "demo.vtr" (240 BPM, 4 beats)
// and "loading.vtr" into folder (relative to the temporary folder).
void Write(const TempFolder& temp, const std::string& folder);

}  // namespace TestProduction
