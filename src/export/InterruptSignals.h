#pragma once
// Lets a long export stop cleanly when SIGINT (Ctrl-C) or SIGTERM (kill)
// arrives: the first one only raises a flag that the frame loop reads between
// frames; a second one ends the process at once, after killing the registered
// encoder and removing its unfinished file. Installed before SDL starts, which
// then leaves both signals alone (it only takes signals nobody handles).
#include <sys/types.h>

#include <string>

namespace InterruptSignals {

// Takes over SIGINT and SIGTERM for the rest of the process.
void Install();

// The first signal received since Install, or 0.
int Received();

// The exit status for an export ended by signal: 128 + its number (130, 143).
int ExitStatus(int signal);

// What a second signal cleans up before the process ends: a child to kill and
// a file to remove. child -1 or an empty path: nothing of that kind.
void SetAbortCleanup(pid_t child, const std::string& unfinishedFile);
void ClearAbortCleanup();

}  // namespace InterruptSignals
