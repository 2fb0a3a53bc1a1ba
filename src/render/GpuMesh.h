#pragma once
// A vertex buffer with an optional buffer of 32-bit indices, and a CPU copy of
// both. Owned by the GPU resource manager (CreateMesh, FreeMesh); mesh nodes
// and the built-in passes hold pointers to it. Fill it in this order: SetFormat,
// UploadVertices, then optionally SetIndexCount and UploadIndices.
#include <cstdint>
#include <utility>
#include <vector>

#include "render/RenderState.h"
#include "render/ShaderProgram.h"

class OpenGLAPI;
struct VertexFormat;

class GpuMesh {
public:
    // Its buffers are made and deleted through openGL, which must outlive it.
    explicit GpuMesh(OpenGLAPI& openGL) : gl(openGL) {}
    ~GpuMesh();  // releases what is left
    GpuMesh(const GpuMesh&) = delete;
    GpuMesh& operator=(const GpuMesh&) = delete;

    // A new vertex buffer and CPU copy only when the size in bytes changes.
    void SetFormat(const VertexFormat* format, int vertexCount);
    // Copies vertexCount × stride bytes from data into the buffer and the CPU copy.
    void UploadVertices(const void* data);
    // A new index buffer of count indices when the count changes; none for 0.
    void SetIndexCount(int count);
    // Copies indexCount indices from data into the buffer and the CPU copy.
    void UploadIndices(const uint32_t* data);
    // Feeds the program's inputs from the vertex buffer (attributes is the program's
    // list) and draws, through the indices when there are any. The inputs are set
    // up once per layout of inputs, in a vertex array object that later draws
    // with the same layout bind again; it stays bound after the draw.
    void Draw(const std::vector<AttributeInfo>& attributes, int instanceCount,
              PrimitiveType primitiveType);
    // Deletes both buffers, the vertex array objects and the CPU copies.
    void Release();
    size_t VertexArrayCount() const { return vertexArrays.size(); }

    int vertexCount = 0;
    int vertexBytes = 0;        // vertexCount × stride, the vertex buffer's size
    unsigned vertexBuffer = 0;  // 0 while none exists
    int indexCount = 0;         // 0 for a mesh without indices
    unsigned indexBuffer = 0;   // 0 while none exists
    const VertexFormat* format = nullptr;
    std::vector<uint8_t> vertexData;  // equal to the vertex buffer's content
    std::vector<uint32_t> indexData;  // equal to the index buffer's content

private:
    // One vertex array object per layout of program inputs (location and
    // attribute of each, in the program's order).
    struct VertexArray {
        std::vector<std::pair<int, int>> layout;
        unsigned name;
    };
    unsigned VertexArrayFor(const std::vector<AttributeInfo>& attributes);
    void ReleaseVertexArrays();  // after the buffers or the format change

    std::vector<VertexArray> vertexArrays;
    OpenGLAPI& gl;
};
