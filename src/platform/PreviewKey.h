#pragma once
// The commands of the preview's keyboard, independent of how keys are read:
// the preview window maps key presses to these, and the playback control and
// the preview loop act on them.
enum class PreviewKey {
    PauseResume,       // Space
    BeatBack,          // Left
    BeatForward,       // Right
    FourBeatsBack,     // Shift+Left
    FourBeatsForward,  // Shift+Right
    PreviousClip,      // PageUp
    NextClip,          // PageDown
    Home,              // Home
    LoopStart,         // I
    LoopEnd,           // O
    LoopToggle,        // L
    ToggleOverlay,     // Tab
    ToggleProfiler,    // F3
    Reload,            // F5
    Save,              // Ctrl+S
    Undo,              // Ctrl+Z
    Redo,              // Ctrl+Shift+Z, Ctrl+Y
    Quit,              // Escape
};
