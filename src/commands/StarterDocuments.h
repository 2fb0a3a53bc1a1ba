#pragma once
// The documents of a new production, as texts the loader reads (the caller
// saves them canonically): a demo small enough to read in the graph editor
// (a camera swinging round on splines, a floor, one lit cube with the
// engine's solid material under the sky light, one clip over the whole
// movie on track 0 and an empty clip on track 1 waiting for a scene) and a
// loading screen of the same cube.
#include <cstdint>
#include <string>

namespace StarterDocuments {

struct DemoDocument {
    std::string text;
    int32_t sceneId;  // the scene's node id, to import models into
};

// lengthBeats: the movie's length; beatsPerMinute: its tempo.
DemoDocument Demo(float lengthBeats, float beatsPerMinute);
std::string Loading(float beatsPerMinute);

}  // namespace StarterDocuments
