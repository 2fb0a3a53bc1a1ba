#pragma once
// The smallest production the player can play: the required shader stubs, a
// movie of one clip without a scene, and its loading screen.
#include <string>

#include "support/TempFolder.h"

namespace TestProduction {

// A document whose movie has one clip from beat 0 to lengthInBeats, clearing
// the G-buffer, at the given tempo.
std::string MovieDocument(float beatsPerMinute, float lengthInBeats);

// A playable document whose one scene holds a chain of depth drawables, each
// the only child of the one before (ids 100 onwards), for beatsPerMinute and
// lengthInBeats as MovieDocument.
std::string DrawableChainDocument(int depth, float beatsPerMinute, float lengthInBeats);

// Writes "engine/main/" with every required stub, "demo.vtr" (240 BPM, 4 beats)
// and "loading.vtr" into folder (relative to the temporary folder).
void Write(const TempFolder& temp, const std::string& folder);

// Writes the production into temp's folder "production" and makes that the
// working folder, as the programs run; previousFolder gets the folder to go
// back to. False when the folder cannot be entered.
bool WriteAndEnter(const TempFolder& temp, std::string& previousFolder);

}  // namespace TestProduction
