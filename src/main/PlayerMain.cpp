// The cadence program: plays the production in the working directory; takes
// quality options only.
#include <string>
#include <vector>

#include "app/Player.h"

int main(int argc, char** argv) {
    return RunPlayer(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
}
