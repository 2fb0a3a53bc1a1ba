#pragma once
// The process-wide set of per-frame time listeners: each frame the loop calls
// every one with the time in beats, before the movie renders.
#include <set>

#include "system/Listener.h"

using TimeFunction = void (*)(void* target, float timeInBeats);
using TimeListener = Listener<TimeFunction>;

namespace TimeListeners {

void Add(void* target, TimeFunction function);     // a present pair is kept once
void Remove(void* target, TimeFunction function);  // removed by value
void CallAll(float timeInBeats);                   // in the set's order
const std::set<TimeListener>& All();

}  // namespace TimeListeners
