#pragma once
// The colours of the graph panel: a node's title bar by the kind of its class
// (values, animation, shaders, scene, timeline) and a port by the type it
// gives or takes, so that the eye finds what may be wired to what.
#include <cstdint>
#include <string>

enum class NodeKind { Values, Animation, Shaders, Scene, Timeline };

namespace GraphStyle {

NodeKind KindOf(const std::string& className, int32_t type);
uint32_t TitleColour(NodeKind kind);  // ImGui's packed colour
uint32_t PortColour(int32_t type);

}  // namespace GraphStyle
