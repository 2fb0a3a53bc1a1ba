#pragma once
// A float source holding the local time, in beats, of the scene that renders
// it. The scene writes it with SetValue before drawing; every float spline
// embeds one of its own.
#include "graph/ValueNode.h"

class SceneTimeNode : public StaticValueNode<FloatType> {
public:
    SceneTimeNode() = default;
};
