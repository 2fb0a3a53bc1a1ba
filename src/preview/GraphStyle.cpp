/*
 * Maps node classes and port types to the graph panel's packed ImGui colours. A title bar takes
 * two steps: KindOf sorts the class into a kind, and TitleColour looks that kind up. PortColour
 * goes straight from the type. The functions keep no changing state, so call order does not
 * matter.
 */
#include "preview/GraphStyle.h"

#include <imgui.h>

#include "graph/NodeType.h"

// The names are tested before the type, so a "Float Spline" becomes Animation even when its type
// is FloatType. Types without a case, such as FloatType or StringType, end as Values.
NodeKind GraphStyle::KindOf(const std::string& className, int32_t type) {
    // Value-typed classes that compute over time are animation, not plain values.
    if (className == "Float Spline" || className == "Floats To Vec3" ||
        className == "Global Time" || className == "Scene Time" || type == CameraType)
        return NodeKind::Animation;
    switch (type) {
        case StubType:
        case PassType:
        case MaterialType: return NodeKind::Shaders;
        case MeshType:
        case DrawableType:
        case SceneType: return NodeKind::Scene;
        case GraphType:
        case DocumentType:
        case MovieType:
        case ClipType:
        case PropertiesType: return NodeKind::Timeline;
        default: return NodeKind::Values;
    }
}

uint32_t GraphStyle::TitleColour(NodeKind kind) {
    static const ImU32 colours[] = {
        IM_COL32(70, 110, 70, 255),   // values
        IM_COL32(150, 110, 40, 255),  // animation
        IM_COL32(120, 60, 140, 255),  // shaders
        IM_COL32(50, 90, 150, 255),   // scene
        IM_COL32(140, 60, 60, 255),   // timeline
    };
    // The table is indexed by the enum's number, so its rows must follow the order of NodeKind.
    // The check catches a missing row but not two swapped ones, and counts on Timeline staying
    // last.
    static_assert(sizeof colours / sizeof colours[0] == static_cast<size_t>(NodeKind::Timeline) + 1,
                  "a colour for every kind");
    return colours[static_cast<size_t>(kind)];
}

uint32_t GraphStyle::PortColour(int32_t type) {
    switch (type) {
        case FloatType: return IM_COL32(160, 220, 160, 255);
        case Vec2Type:
        case Vec3Type:
        case Vec4Type: return IM_COL32(240, 220, 100, 255);
        case StringType: return IM_COL32(220, 220, 220, 255);
        case TextureType: return IM_COL32(240, 140, 80, 255);
        case StubType:
        case PassType:
        case MaterialType: return IM_COL32(200, 120, 230, 255);
        case MeshType:
        case DrawableType:
        case CameraType:
        case SceneType: return IM_COL32(110, 160, 240, 255);
        case AnyType: return IM_COL32(255, 255, 255, 255);
        default: return IM_COL32(230, 110, 110, 255);
    }
}
