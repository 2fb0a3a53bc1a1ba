#pragma once
// The processor time of the whole process so far: every thread (the software
// renderer's too) and the kernel's work for it, such as page faults. On a
// shared machine it is disturbed far less than the time on the wall, which
// also counts other programs' turns on the cores.
#include <time.h>

#include <chrono>

inline std::chrono::nanoseconds ProcessCpuTime() {
    timespec spent{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &spent);
    return std::chrono::seconds(spent.tv_sec) + std::chrono::nanoseconds(spent.tv_nsec);
}

inline double ProcessCpuSeconds() {
    return std::chrono::duration<double>(ProcessCpuTime()).count();
}
