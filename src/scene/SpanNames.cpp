/*
 * Builds the profiler's labels on demand, inside the callbacks that MovieNode and Drawable hand to
 * their spans, with a placeholder for each name or connection that is absent.
 */
#include "scene/SpanNames.h"

#include "render/EngineServices.h"
#include "scene/ClipNode.h"
#include "scene/Drawable.h"
#include "scene/SceneNode.h"
#include "shaders/Pass.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

namespace {

// A stub's own name, else the library file its text comes from (without its
// folders: "solidPass-vertex"), else "?".
std::string StubLabel(StubNode* stub) {
    if (!stub) return "no stub";
    if (!stub->GetName().empty()) return stub->GetName();
    // Stays null when there is no library or it does not know the text.
    const std::string* key = nullptr;
    if (StubLibrary* library = EngineServices::stubLibrary)
        key = library->KeyOfText(stub->source.RawSource());
    if (!key) return "?";
    // For a key such as "solid/solidPass-vertex" the slash is at 5 and the label starts at 6.
    const size_t slash = key->rfind('/');
    return slash == std::string::npos ? *key : key->substr(slash + 1);
}

}  // namespace

// An unnamed clip on track 2 without a scene gives "clip on track 2 (no scene)".
std::string ClipSpanName(const ClipNode& clip, int track) {
    std::string name =
        clip.GetName().empty() ? "clip on track " + std::to_string(track) : clip.GetName();
    SceneNode* scene = clip.scene.Get();
    if (!scene) return name + " (no scene)";
    return name + " (scene " +
           (scene->GetName().empty() ? std::string("unnamed") : scene->GetName()) + ")";
}

std::string DrawSpanName(const Drawable& drawable, const Pass& pass) {
    std::string name = drawable.GetName().empty() ? std::string("drawable") : drawable.GetName();
    if (!pass.GetName().empty()) name += ": " + pass.GetName();
    return name + " (" + StubLabel(pass.vertexShader.Get()) + " + " +
           StubLabel(pass.fragmentShader.Get()) + ")";
}
