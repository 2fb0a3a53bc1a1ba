#pragma once
// A node that provides one GPU mesh, or none. It has no slots; drawables read
// its mesh through GetMesh after evaluating it.
#include "graph/Node.h"

class GpuMesh;

class MeshNode : public Node {
public:
    GpuMesh* GetMesh() const { return mesh; }
    // Frees the mesh held so far through the GPU resource manager, keeps the new
    // one and tells the dependents.
    void SetMesh(GpuMesh* newMesh);
    // Puts newMesh in place of the mesh held, which it returns without freeing,
    // and tells the dependents: for an editor that swaps meshes back and forth.
    GpuMesh* ExchangeMesh(GpuMesh* newMesh);

protected:
    MeshNode() : Node(MeshType) {}

    GpuMesh* mesh = nullptr;  // made by the GPU resource manager
};
