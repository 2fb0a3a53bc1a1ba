#pragma once
// Drawing with a pass in the GL tests: a quad over the whole viewport, and a
// helper that draws it into the test window the way a drawable does.
#include <cstdint>

#include "render/EngineServices.h"
#include "render/GlobalUniforms.h"
#include "render/GpuMesh.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "shaders/Pass.h"
#include "support/GLTestContext.h"

// Two triangles over the viewport with position and texture coordinates;
// front-facing (counter-clockwise) unless made clockwise.
class QuadMesh {
public:
    explicit QuadMesh(bool clockwise = false) {
        static const float vertices[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0,
                                         -1, 1,  0, 0, 1, 1, 1,  0, 1, 1};
        static const uint32_t frontFacing[] = {0, 1, 2, 2, 1, 3};
        static const uint32_t backFacing[] = {0, 2, 1, 2, 3, 1};
        mesh = EngineServices::gpuResources->CreateMesh();
        mesh->SetFormat(GpuResourceManager::positionTexCoordFormat, 4);
        mesh->UploadVertices(vertices);
        mesh->SetIndexCount(6);
        mesh->UploadIndices(clockwise ? backFacing : frontFacing);
    }
    ~QuadMesh() { EngineServices::gpuResources->FreeMesh(mesh); }
    QuadMesh(const QuadMesh&) = delete;
    QuadMesh& operator=(const QuadMesh&) = delete;

    GpuMesh* mesh = nullptr;
};

// Clears the window to black and draws mesh with pass, evaluated first, if it has a program.
inline void DrawToWindow(Pass& pass, const GlobalUniforms& globals, GpuMesh* mesh) {
    OpenGLAPI& gl = *EngineServices::openGL;
    gl.BindFrameBuffer(0);
    gl.SetViewport(0, 0, GLTestContext::WindowWidth, GLTestContext::WindowHeight, 0.0f, 1.0f);
    gl.Clear(true, true, 0);
    pass.Evaluate();
    if (!pass.HasProgram()) return;
    pass.Apply(globals);
    mesh->Draw(pass.attributes, 1, PrimitiveTriangles);
}

inline Pixel WindowCentre() {
    return ReadPixel(GLTestContext::WindowWidth / 2, GLTestContext::WindowHeight / 2);
}
