#include "animation/TimeListeners.h"

#include <vector>

namespace TimeListeners {
namespace {

std::set<TimeListener>& Set() {
    // Exists before any node is created, whatever the order of static initialisation.
    static std::set<TimeListener>* listeners = new std::set<TimeListener>();
    return *listeners;
}

}  // namespace

void Add(void* target, TimeFunction function) { Set().insert(TimeListener{target, function}); }

void Remove(void* target, TimeFunction function) { Set().erase(TimeListener{target, function}); }

void CallAll(float timeInBeats) {
    // Walk a copy, calling only pairs still present: a listener may add or remove
    // listeners (a node may be destroyed) while it runs.
    std::vector<TimeListener> current(Set().begin(), Set().end());
    for (const TimeListener& listener : current) {
        if (Set().count(listener)) listener.function(listener.target, timeInBeats);
    }
}

const std::set<TimeListener>& All() { return Set(); }

}  // namespace TimeListeners
