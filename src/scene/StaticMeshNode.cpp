#include "scene/StaticMeshNode.h"

#include "render/EngineServices.h"
#include "graph/NodeClass.h"
#include "render/GpuResourceManager.h"

StaticMeshNode::~StaticMeshNode() {
    // Without the manager (after shut-down) its meshes are gone already.
    if (mesh && EngineServices::gpuResources) EngineServices::gpuResources->FreeMesh(mesh);
}

REGISTER_NODE_CLASS(StaticMeshNode, StaticMeshNode, "Static Mesh");
