// The cadence program: no arguments; plays the production in the working directory.
#include "app/Player.h"

int main() { return RunPlayer(); }
