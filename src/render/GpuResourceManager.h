#pragma once
// The engine service that owns what the engine keeps on the GPU besides
// programs and framebuffers (an engine service): one vertex format
// per attribute mask, and the meshes it created until they are freed. Textures
// are made here but not tracked: whoever makes one frees it with FreeTexture.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "render/GpuMesh.h"
#include "render/GpuTexture.h"
#include "render/VertexFormat.h"

class OpenGLAPI;

class GpuResourceManager {
public:
    // The five start-up formats, valid while the manager exists.
    static const VertexFormat* positionFormat;                       // mask 1
    static const VertexFormat* positionNormalFormat;                 // mask 5
    static const VertexFormat* positionTexCoordNormalFormat;         // mask 7
    static const VertexFormat* positionTexCoordNormalTangentFormat;  // mask 15
    static const VertexFormat* positionTexCoordFormat;               // mask 3

    // Creates the five start-up formats; makes no OpenGL call. Textures and
    // meshes are made through openGL, which must outlive the manager.
    explicit GpuResourceManager(OpenGLAPI& openGL);
    // Releases every mesh still held, then the formats. Textures are not touched.
    ~GpuResourceManager();
    GpuResourceManager(const GpuResourceManager&) = delete;
    GpuResourceManager& operator=(const GpuResourceManager&) = delete;

    // The same format for the same mask for the whole run, made on first request.
    const VertexFormat* GetVertexFormat(unsigned mask);

    // Without mipmaps; pixels (empty for none) are uploaded but not kept. The
    // render targets make theirs this way.
    GpuTexture* CreateTexture(int width, int height, TextureFormat format,
                              const std::vector<uint8_t>& pixels, bool multisample, bool repeat);
    // Repeating, trilinear with 8x anisotropy, mipmapped; the record keeps pixels.
    // Pixels shorter than width × height texels are refused (logged): the
    // texture then has no content and the record holds no data.
    GpuTexture* CreateTextureFromData(int width, int height, TextureFormat format,
                                      std::vector<uint8_t> pixels);
    // Deletes the OpenGL texture and the record with its pixels; nothing for null.
    void FreeTexture(GpuTexture* texture);

    GpuMesh* CreateMesh();
    // Releases and destroys a mesh of this manager; null and unknown meshes are
    // left alone (an unknown one is logged).
    void FreeMesh(GpuMesh* mesh);
    size_t MeshCount() const { return meshes.size(); }

private:
    std::map<unsigned, std::unique_ptr<VertexFormat>> formats;
    std::set<GpuMesh*> meshes;
    OpenGLAPI& gl;
};
