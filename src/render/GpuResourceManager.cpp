/*
 * Creates and frees textures and meshes, and makes one vertex format per attribute mask on demand.
 * Meshes are entered in a set, which lets FreeMesh recognise its own and the destructor delete the
 * rest; textures go to the caller with no record kept. The static format pointers are shared by
 * the whole process but point into one manager's map, so construction fills only empty ones and
 * destruction clears only its own.
 */
#include "render/GpuResourceManager.h"

#include "render/OpenGLAPI.h"
#include "render/TextureFormat.h"
#include "system/Logger.h"

const VertexFormat* GpuResourceManager::positionFormat = nullptr;
const VertexFormat* GpuResourceManager::positionNormalFormat = nullptr;
const VertexFormat* GpuResourceManager::positionTexCoordNormalFormat = nullptr;
const VertexFormat* GpuResourceManager::positionTexCoordNormalTangentFormat = nullptr;
const VertexFormat* GpuResourceManager::positionTexCoordFormat = nullptr;

namespace {

// Bytes of a width × height image of format; 0 for an unknown format or an empty image.
size_t ImageBytes(int width, int height, TextureFormat format) {
    if (width <= 0 || height <= 0) return 0;
    // Widened before multiplying: 40000 × 40000 texels of 4 bytes is 6,400,000,000 bytes, more
    // than a 32-bit int holds.
    return static_cast<size_t>(width) * static_cast<size_t>(height) *
           static_cast<size_t>(TexelBytes(format));
}

// Uploads pixels when they cover the image; short data would be read past its end.
bool UploadPixels(OpenGLAPI& gl, const GpuTexture& texture, const std::vector<uint8_t>& pixels) {
    size_t needed = ImageBytes(texture.width, texture.height, texture.format);
    if (pixels.size() < needed) {
        LOG_ERROR("Texture data of %zu bytes is too short for %d x %d texels of format %d.",
                  pixels.size(), texture.width, texture.height, texture.format);
        return false;
    }
    gl.UploadTexture(texture.texture, texture.width, texture.height, texture.format, pixels.data());
    return true;
}

}  // namespace

GpuResourceManager::GpuResourceManager(OpenGLAPI& openGL) : gl(openGL) {
    // Paired by position with the pointers below: mask 7, at index 2, fills
    // positionTexCoordNormalFormat.
    const unsigned standardMasks[] = {1, 5, 7, 15, 3};
    const VertexFormat** standardFormats[] = {
        &positionFormat, &positionNormalFormat, &positionTexCoordNormalFormat,
        &positionTexCoordNormalTangentFormat, &positionTexCoordFormat};
    for (int i = 0; i < 5; ++i) {
        const VertexFormat* format = GetVertexFormat(standardMasks[i]);
        // The process has one manager; a second one (in tests) leaves the first one's.
        if (!*standardFormats[i]) *standardFormats[i] = format;
    }
}

GpuResourceManager::~GpuResourceManager() {
    for (GpuMesh* mesh : meshes) delete mesh;  // each releases its buffers
    meshes.clear();
    // Must run before the formats are cleared, because the mask is read through the pointer.
    // Comparing addresses as well as masks matters when two managers exist: both hold a format for
    // mask 1, but the static points to only one of them.
    for (const VertexFormat** standard :
         {&positionFormat, &positionNormalFormat, &positionTexCoordNormalFormat,
          &positionTexCoordNormalTangentFormat, &positionTexCoordFormat}) {
        auto found =
            *standard ? formats.find(static_cast<unsigned>((*standard)->mask)) : formats.end();
        // Only pointers into this manager's formats go stale.
        if (found != formats.end() && found->second.get() == *standard) *standard = nullptr;
    }
    formats.clear();
}

const VertexFormat* GpuResourceManager::GetVertexFormat(unsigned mask) {
    // Indexing inserts an empty entry for a new mask. The format itself lives on the heap, so its
    // address holds while the map grows, and GpuMesh::SetFormat can tell formats apart by pointer.
    std::unique_ptr<VertexFormat>& format = formats[mask];
    if (!format) format = std::make_unique<VertexFormat>(mask);
    return format.get();
}

GpuTexture* GpuResourceManager::CreateTexture(int width, int height, TextureFormat format,
                                              const std::vector<uint8_t>& pixels, bool multisample,
                                              bool repeat) {
    GpuTexture* texture = new GpuTexture();
    texture->format = format;
    texture->width = width;
    texture->height = height;
    texture->multisample = multisample;
    texture->texture = gl.CreateTexture(width, height, format, multisample, repeat, false);
    // The result is ignored: after a refused upload the caller still gets a texture, just without
    // these pixels.
    if (!pixels.empty()) UploadPixels(gl, *texture, pixels);
    return texture;
}

GpuTexture* GpuResourceManager::CreateTextureFromData(int width, int height, TextureFormat format,
                                                      std::vector<uint8_t> pixels) {
    GpuTexture* texture = new GpuTexture();
    texture->format = format;
    texture->width = width;
    texture->height = height;
    texture->texture = gl.CreateTexture(width, height, format, false, true, true);
    if (pixels.empty() || !UploadPixels(gl, *texture, pixels)) return texture;
    // Taken from the dimensions, not from the vector, which may be longer: 2 × 2 texels of 4 bytes
    // give 16 even when 20 bytes were passed.
    texture->dataBytes = static_cast<int>(ImageBytes(width, height, format));
    texture->data = std::move(pixels);
    return texture;
}

void GpuResourceManager::FreeTexture(GpuTexture* texture) {
    if (!texture) return;
    gl.DeleteTexture(texture->texture);
    delete texture;
}

GpuMesh* GpuResourceManager::CreateMesh() {
    GpuMesh* mesh = new GpuMesh(gl);
    meshes.insert(mesh);
    return mesh;
}

void GpuResourceManager::FreeMesh(GpuMesh* mesh) {
    if (!mesh) return;
    // The set is searched by pointer value alone, so a mesh of another manager is refused without
    // being touched.
    if (!meshes.erase(mesh)) {
        LOG_ERROR("Mesh %p is not held by the manager; not freed.", static_cast<void*>(mesh));
        return;
    }
    delete mesh;  // releases its buffers
}
