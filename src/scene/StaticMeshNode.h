#pragma once
// The "Static Mesh" class: a mesh built once by the document loader from the
// element's vertex and index arrays. It owns its mesh and frees it when it is
// destroyed; a clone starts without one, so no mesh is freed twice.
#include "scene/MeshNode.h"

class StaticMeshNode : public MeshNode {
public:
    StaticMeshNode() = default;
    ~StaticMeshNode() override;
};
