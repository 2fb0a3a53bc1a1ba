#pragma once
// The preview ("cadence preview", or "cadence --preview"): plays a
// production in a resizable window, with keys to pause, seek and loop,
// an overlay, and live reload of the files saved while it runs.

// arguments: what follows "preview". The process exit status: 0 after a run,
// 2 when the options are wrong (the usage on standard error), 1 when the
// production's folder cannot be entered or no window could be opened. A production
// that does not start is not an exit: the window waits for a fix.
#include <string>
#include <vector>

int RunPreview(const std::vector<std::string>& arguments);
