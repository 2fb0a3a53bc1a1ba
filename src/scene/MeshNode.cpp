#include "scene/MeshNode.h"

#include "render/EngineServices.h"
#include "render/GpuResourceManager.h"

GpuMesh* MeshNode::ExchangeMesh(GpuMesh* newMesh) {
    GpuMesh* old = mesh;
    mesh = newMesh;
    NotifyDependents(ValueChanged);
    return old;
}

void MeshNode::SetMesh(GpuMesh* newMesh) {
    // Without the manager (after shut-down) its meshes are gone already.
    if (mesh && mesh != newMesh && EngineServices::gpuResources)
        EngineServices::gpuResources->FreeMesh(mesh);
    mesh = newMesh;
    NotifyDependents(ValueChanged);
}
