#pragma once
// Brings the engine up between a current OpenGL context and the start of the
// music, and takes it down after the frame loop. Services are created in the
// order OpenGL layer, GPU resources, stub library, built-in passes, and
// destroyed in the reverse order; each EngineServices pointer is set as its
// service appears and cleared as it goes.
#include "app/Playback.h"
#include "platform/PlatformWindow.h"


// Services (with the quality settings of playback.quality), stub folder,
// loading screen (presented on window), production, evaluation pass, movie
// length and tempo. False (logged) when the player
// cannot go on: a required stub is missing, or "demo.vtr" is missing, unreadable,
// holds no document, or has no movie or no properties. Call ShutDown either way.
bool StartUp(Vec2 renderSize, PlatformWindow& window, Playback& playback);

// Logs at Error the one line "N passes have no program: ..." when a pass that
// was built has no program; false when every one has.
bool ReportPassesWithoutProgram();

// Frees the render targets, then the services in reverse order of creation.
// Safe after a start-up that stopped part way.
void ShutDown(Playback& playback);
