// libFuzzer's entry for one target, chosen when built (CADENCE_FUZZ_TARGET).
#include <cstdio>
#include <cstdlib>

#include "targets/FuzzTargets.h"

namespace {
const FuzzTarget* target = nullptr;
}

// libFuzzer calls this once before the first input, so a wrong name stops the run at startup and
// the entry below can use the pointer unchecked.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    target = FindFuzzTarget(CADENCE_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "fuzz: no target named %s\n", CADENCE_FUZZ_TARGET);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return target->entry(data, size);
}
