/*
 * Keeps a mesh's OpenGL buffers and their CPU copies in step, and draws from them through cached
 * vertex array objects. SetFormat and SetIndexCount size the buffers, the two upload methods fill
 * them, and Draw asks VertexArrayFor for an array that suits the program's inputs. A cached array
 * depends on the buffers and the format it was set up with, so a change to any of these empties
 * the cache.
 */
#include "render/GpuMesh.h"

#include <cstring>

#include "render/OpenGLAPI.h"
#include "render/VertexFormat.h"
#include "system/Logger.h"

GpuMesh::~GpuMesh() { Release(); }

void GpuMesh::SetFormat(const VertexFormat* newFormat, int newVertexCount) {
    // Needed even when the buffer is kept: 8 vertices of stride 12 and 4 of stride 24 both take 96
    // bytes, but cached arrays would still use the old offsets and stride.
    if (newFormat != format) ReleaseVertexArrays();
    format = newFormat;
    vertexCount = newVertexCount;
    int bytes = format ? vertexCount * format->stride : 0;
    if (bytes == vertexBytes) return;  // the buffer and the CPU copy fit already
    vertexBytes = bytes;
    vertexData.assign(static_cast<size_t>(bytes > 0 ? bytes : 0), 0);
    // Arrays made for the old buffer refer to it, and it is deleted next.
    ReleaseVertexArrays();
    if (vertexBuffer) gl.DeleteBuffer(vertexBuffer);
    vertexBuffer = gl.CreateVertexBuffer(bytes);
}

void GpuMesh::UploadVertices(const void* data) {
    if (vertexBytes <= 0) return;  // nothing to copy, and an empty buffer cannot be mapped
    if (void* mapped = gl.MapVertexBuffer(vertexBuffer)) {
        std::memcpy(mapped, data, static_cast<size_t>(vertexBytes));
        gl.UnmapVertexBuffer(vertexBuffer);
    } else {
        LOG_ERROR("Cannot map vertex buffer %u.", vertexBuffer);
    }
    std::memcpy(vertexData.data(), data, static_cast<size_t>(vertexBytes));
}

void GpuMesh::SetIndexCount(int count) {
    if (count == indexCount) return;
    indexCount = count;
    // OpenGL stores the index buffer binding in the vertex array object, so a cached array could
    // still name the buffer deleted below.
    ReleaseVertexArrays();
    if (indexBuffer) gl.DeleteBuffer(indexBuffer);
    indexBuffer = count ? gl.CreateIndexBuffer(count * static_cast<int>(sizeof(uint32_t))) : 0;
}

void GpuMesh::UploadIndices(const uint32_t* data) {
    if (indexCount <= 0) {
        indexData.clear();
        return;
    }
    if (void* mapped = gl.MapIndexBuffer(indexBuffer)) {
        std::memcpy(mapped, data, static_cast<size_t>(indexCount) * sizeof(uint32_t));
        gl.UnmapIndexBuffer(indexBuffer);
    } else {
        LOG_ERROR("Cannot map index buffer %u.", indexBuffer);
    }
    indexData.assign(data, data + indexCount);
}

void GpuMesh::Draw(const std::vector<AttributeInfo>& attributes, int instanceCount,
                   PrimitiveType primitiveType) {
    // Without a vertex buffer the attribute offsets would be read as client pointers.
    if (!vertexBuffer) return;
    gl.BindVertexArray(VertexArrayFor(attributes));
    if (indexBuffer) gl.Draw(indexBuffer, indexCount, primitiveType, instanceCount);
    else gl.Draw(0, vertexCount, primitiveType, instanceCount);
}

// Compares location and attribute pairwise, in order, so the same inputs listed in another order
// get an array of their own. The search is linear over the layouts this mesh has met.
unsigned GpuMesh::VertexArrayFor(const std::vector<AttributeInfo>& attributes) {
    for (const VertexArray& known : vertexArrays) {
        if (known.layout.size() != attributes.size()) continue;
        bool same = true;
        for (size_t i = 0; i < attributes.size() && same; ++i)
            same = known.layout[i].first == attributes[i].location &&
                   known.layout[i].second == attributes[i].attribute;
        if (same) return known.name;
    }
    VertexArray made{{}, gl.CreateVertexArray()};
    // A new object reads no input: those the mesh lacks keep their constant value
    // and never read past the buffer.
    gl.BindVertexBuffer(vertexBuffer);
    for (const AttributeInfo& input : attributes) {
        // Recorded even for an input the format lacks; otherwise the stored layout would be
        // shorter than the program's list and every draw would make a new array.
        made.layout.emplace_back(input.location, input.attribute);
        const VertexFormatAttribute* layout = format ? format->Find(input.attribute) : nullptr;
        if (layout)
            gl.EnableVertexAttribute(input.location, GetVertexAttributeInfo(layout->attribute).type,
                                     layout->offset, format->stride);
    }
    vertexArrays.push_back(std::move(made));
    return vertexArrays.back().name;
}

void GpuMesh::ReleaseVertexArrays() {
    for (const VertexArray& vertexArray : vertexArrays) gl.DeleteVertexArray(vertexArray.name);
    vertexArrays.clear();
}

void GpuMesh::Release() {
    ReleaseVertexArrays();
    if (vertexBuffer) gl.DeleteBuffer(vertexBuffer);
    if (indexBuffer) gl.DeleteBuffer(indexBuffer);
    vertexBuffer = indexBuffer = 0;
    // SetFormat and SetIndexCount return early when the size is unchanged. With the old sizes left
    // here, refilling the mesh at the same size would create no buffers.
    vertexBytes = indexCount = 0;  // matches the buffers that no longer exist
    vertexData.clear();
    vertexData.shrink_to_fit();
    indexData.clear();
}
