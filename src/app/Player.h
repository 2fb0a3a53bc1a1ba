#pragma once
// The player program: plays the production in the working directory from its
// start to its end, in sync with its music, on a full-screen window.

// Log to stderr, audio, window and context, start-up, music and clock, frame
// loop, shut-down. The process exit status: 0 after a run, 1 when the player
// could not start (no display, no OpenGL 4.3, missing stubs or production).
int RunPlayer();
