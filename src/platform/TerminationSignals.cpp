/*
 * Turns SIGTERM and SIGINT into one flag that stays set until the process ends.
 */
#include "platform/TerminationSignals.h"

#include <SDL.h>

#include <csignal>

namespace {

volatile std::sig_atomic_t received = 0;

void OnTerminationSignal(int) { received = 1; }

}  // namespace

namespace TerminationSignals {

void Install() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Zeroed flags leave out SA_RESTART, so a signal can interrupt a blocking system call.
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool Received() { return received != 0; }

}  // namespace TerminationSignals
