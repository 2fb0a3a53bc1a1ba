#pragma once
// The names the frame profiler shows for the parts of a frame the scene layer
// draws, in words an author finds in the document: a clip by its name and its
// scene's, a draw by its drawable and the stubs of its pass. Made only while
// timing is on, once per span.
#include <string>

class ClipNode;
class Drawable;
class Pass;

// "orbit (scene orbit)"; an unnamed clip is "clip on track N".
std::string ClipSpanName(const ClipNode& clip, int track);
// "floor (solidPass-vertex + solidPass-fragment)"; a named pass adds its
// name: "ring: ring solid pass (ring vertex + ring fragment)".
std::string DrawSpanName(const Drawable& drawable, const Pass& pass);
