#pragma once
// The player's window for the whole test program, opened on first use and kept
// to the end: the virtual display resets when its last client leaves, and a
// window opened during the reset fails. Tests fail, never skip, without it.
#include <string>

#include "platform/SdlWindow.h"

// The open window, or null with why in failure.
SdlWindow* SharedWindow(std::string& failure);
