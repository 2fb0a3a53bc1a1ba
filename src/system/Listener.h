#pragma once
// A {target, function} pair, kept in ordered sets by the logger and by the
// per-frame time listeners. Ordered by target address, then by function, so a
// pair added twice is kept once.
#include <functional>
#include <tuple>

template <typename Function>
struct Listener {
    void* target;
    Function function;

    bool operator<(const Listener& other) const {
        std::less<const void*> byAddress;
        if (target != other.target) return byAddress(target, other.target);
        return byAddress(reinterpret_cast<const void*>(function),
                         reinterpret_cast<const void*>(other.function));
    }
    bool operator==(const Listener& other) const {
        return target == other.target && function == other.function;
    }
};
