#pragma once
// Runs a fragment's elements through the document loader's own readers and
// answers the first problem it reports: the loader is the judge of what a
// document may hold. The nodes it makes are freed again at once. It needs the
// engine's GPU resources (the readers make meshes and textures with them).
#include <string>

namespace FragmentCheck {

// True when every element loads without an Error; else false with the
// loader's message in problem.
bool Loads(const std::string& fragment, std::string& problem);

}  // namespace FragmentCheck
