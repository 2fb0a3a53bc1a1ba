// Vertex formats, textures and meshes of the GPU resource manager, checked
// against the buffers and textures the driver holds.
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "render/EngineServices.h"
#include "render/GLObjectCounts.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/TextureFormat.h"
#include "support/GLCallLog.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace {

// Runs the resource manager on a live OpenGL context and compares the CPU-side fields with what
// the driver reports and with the GL calls recorded on the way. The format tests are arithmetic on
// a mask, one bit per attribute. The mesh tests keep to an order: SetFormat and SetIndexCount size
// the buffers, and the upload after each fills them. The drawing tests add a small target and a
// program that shows normals as colours, so a single pixel tells whether a triangle covered it and
// which normal it read.
struct FormatCase {
    unsigned mask;
    int stride;
    std::vector<std::pair<int, int>> attributeOffsets;  // attribute, offset
};

// Offsets add up over the bits that are set. Mask 7 puts the position at 0 (12 bytes), texture
// coordinates at 12 (8 bytes) and the normal at 20 (12 bytes), for a stride of 32. Mask 5 lacks
// the texture coordinates, so the normal moves down to 12 and the stride is 24.
const FormatCase formatCases[] = {
    {1, 12, {{AttributePosition, 0}}},
    {5, 24, {{AttributePosition, 0}, {AttributeNormal, 12}}},
    {7, 32, {{AttributePosition, 0}, {AttributeTexCoord, 12}, {AttributeNormal, 20}}},
    {15,
     44,
     {{AttributePosition, 0},
      {AttributeTexCoord, 12},
      {AttributeNormal, 20},
      {AttributeTangent, 32}}},
    {3, 20, {{AttributePosition, 0}, {AttributeTexCoord, 12}}},
    {0, 0, {}},
    {8, 12, {{AttributeTangent, 0}}},
    {17, 12, {{AttributePosition, 0}}},  // bit 4 is no attribute
};

class VertexFormatTest : public ::testing::TestWithParam<FormatCase> {};

}  // namespace

TEST_P(VertexFormatTest, InterleavesThePresentAttributesInBitOrder) {
    const FormatCase& expected = GetParam();
    VertexFormat format(expected.mask);
    EXPECT_EQ(format.stride, expected.stride);
    // The mask is kept as given: 17 stays 17, although its bit 4 adds no attribute and no bytes.
    EXPECT_EQ(format.mask, int(expected.mask));
    std::vector<std::pair<int, int>> offsets;
    for (const VertexFormatAttribute& attribute : format.attributes) {
        offsets.push_back({attribute.attribute, attribute.offset});
        // Find has to return the element inside the format's own list, since addresses are
        // compared here and not contents.
        EXPECT_EQ(format.Find(attribute.attribute), &attribute);
        EXPECT_EQ(attribute.size, attribute.attribute == AttributeTexCoord ? 8 : 12);
    }
    EXPECT_EQ(offsets, expected.attributeOffsets);
    // The attributes whose bits are clear must not be found; for mask 0 that is all of them.
    for (int attribute = 0; attribute < VertexAttributeCount; ++attribute) {
        if (!(expected.mask & (1u << attribute))) {
            EXPECT_EQ(format.Find(attribute), nullptr);
        }
    }
    EXPECT_EQ(format.Find(NoVertexAttribute), nullptr);
}

// Test names must be unique and alphanumeric, which the mask gives as long as no mask stands in
// the table twice.
INSTANTIATE_TEST_SUITE_P(Masks, VertexFormatTest, ::testing::ValuesIn(formatCases),
                         [](const auto& info) { return "Mask" + std::to_string(info.param.mask); });

// The manager makes formats without calling OpenGL, but it is made for a GL layer.
class GpuResourceManagerFormats : public GLServicesTest {};

// Asking twice for a mask must give the same address, because formats are compared by pointer. The
// whole mask is the key: 17 and 1 both lay out 12 bytes but remain two formats.
TEST_F(GpuResourceManagerFormats, OneFormatPerMaskForTheWholeRun) {
    GpuResourceManager manager(*EngineServices::openGL);
    const VertexFormat* format = manager.GetVertexFormat(7);
    EXPECT_EQ(manager.GetVertexFormat(7), format);
    EXPECT_EQ(format->stride, 32);
    const VertexFormat* withHighBit = manager.GetVertexFormat(17);
    EXPECT_NE(withHighBit, manager.GetVertexFormat(1));
    EXPECT_EQ(withHighBit->mask, 17);
    EXPECT_EQ(withHighBit->stride, 12);
}

namespace {

class GpuResourcesTest : public GLServicesTest {
protected:
    OpenGLAPI& GL() { return *EngineServices::openGL; }
    GpuResourceManager& Resources() { return *EngineServices::gpuResources; }

    // Reads the buffer by name without binding it, so the check leaves the bindings of the tested
    // code alone. The range must lie within the buffer; otherwise GL raises an error and the zeros
    // stay.
    static std::vector<uint8_t> BufferContent(unsigned buffer, size_t bytes) {
        std::vector<uint8_t> content(bytes);
        glGetNamedBufferSubData(buffer, 0, GLsizeiptr(bytes), content.data());
        return content;
    }
    // The zero start gives a defined result if the query fails and writes nothing.
    static GLint TextureParameter(unsigned texture, GLenum name) {
        GLint value = 0;
        glGetTextureParameteriv(texture, name, &value);
        return value;
    }
};

struct DataBytesCase {
    TextureFormat format;
    int dataBytes;  // of a 2 x 2 image
};

// Four texels times the bytes of one: RGBA8 takes 4 x 4 = 16, the 16-bit formats 4 x 8 = 32,
// RGBA32F 4 x 16 = 64 and Depth32F 4 x 4 = 16. Without a format there is no texel size, hence 0.
const DataBytesCase dataBytesCases[] = {
    {RGBA8, 16}, {RGBA16, 32}, {RGBA16F, 32}, {RGBA32F, 64}, {Depth32F, 16}, {NoTextureFormat, 0},
};

}  // namespace

TEST_F(GpuResourcesTest, TextureFromDataKeepsItsDataAndSize) {
    for (const DataBytesCase& row : dataBytesCases) {
        // 64 bytes are exactly what the largest row, RGBA32F, needs, so one vector serves all
        // formats. The smaller ones show that dataBytes counts the image alone while data keeps
        // the whole vector: RGBA8 reports 16 and still holds 64.
        std::vector<uint8_t> pixels(64, 0x3C);
        GpuTexture* texture = Resources().CreateTextureFromData(2, 2, row.format, pixels);
        EXPECT_EQ(texture->dataBytes, row.dataBytes) << row.format;
        EXPECT_EQ(texture->data, pixels) << row.format;
        EXPECT_FALSE(texture->multisample);
        // A GL name is made even for NoTextureFormat.
        EXPECT_NE(texture->texture, 0u);
        GpuTexture* empty = Resources().CreateTexture(2, 2, row.format, {}, false, false);
        EXPECT_EQ(empty->dataBytes, 0) << row.format;
        EXPECT_TRUE(empty->data.empty());
        Resources().FreeTexture(texture);
        Resources().FreeTexture(empty);
    }
}

TEST_F(GpuResourcesTest, TextureFromDataIsUploadedInBlueGreenRedAlphaOrder) {
    std::vector<uint8_t> pixels = {10, 20, 30, 40, 50, 60, 70, 80, 1, 2, 3, 4, 5, 6, 7, 8};
    GpuTexture* texture = Resources().CreateTextureFromData(2, 2, RGBA8, pixels);
    uint8_t read[16] = {};
    glGetTextureImage(texture->texture, 0, GL_RGBA, GL_UNSIGNED_BYTE, sizeof(read), read);
    // Reading as GL_RGBA swaps the first and third byte of each texel: the stored 10, 20, 30, 40
    // comes back as 30, 20, 10, 40. All sixteen values differ, so a misplaced byte shows.
    const uint8_t expected[16] = {30, 20, 10, 40, 70, 60, 50, 80, 3, 2, 1, 4, 7, 6, 5, 8};
    EXPECT_EQ(std::memcmp(read, expected, sizeof(read)), 0);
    // Repeating, trilinear and mipmapped.
    EXPECT_EQ(TextureParameter(texture->texture, GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(TextureParameter(texture->texture, GL_TEXTURE_WRAP_T), GL_REPEAT);
    EXPECT_EQ(TextureParameter(texture->texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TextureParameter(texture->texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // Anisotropic filtering is an extension here, so a driver without it skips the check. Nothing
    // in this test sets a quality; 8 is what the layer applies unasked.
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
        GLfloat anisotropy = 0;
        glGetTextureParameterfv(texture->texture, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        EXPECT_EQ(anisotropy, 8.0f);
    }
    uint8_t smallest[4] = {};
    glGetTextureImage(texture->texture, 1, GL_RGBA, GL_UNSIGNED_BYTE, sizeof(smallest), smallest);
    // The red values average 110 / 4 = 27.5, and the tolerance of 1 accepts 27 as well as 28,
    // whichever way the driver rounds.
    EXPECT_NEAR(smallest[0], (30 + 70 + 3 + 7) / 4.0, 1.0);  // the 1 x 1 level averages the four
    Resources().FreeTexture(texture);
}

// The data is 255 bytes where 4 x 4 texels of 16 bytes need 256. It is refused as a whole, not
// uploaded in part, yet the caller still gets a texture that must be freed.
TEST_F(GpuResourcesTest, TooShortTextureDataIsRefused) {
    LogCapture log;
    GLCallLog calls;
    GpuTexture* texture =
        Resources().CreateTextureFromData(4, 4, RGBA32F, std::vector<uint8_t>(4 * 4 * 16 - 1, 7));
    EXPECT_EQ(calls.Count("glTexImage2D"), 1u);  // the empty image only
    EXPECT_EQ(texture->dataBytes, 0);
    EXPECT_TRUE(texture->data.empty());
    ASSERT_EQ(log.CountAt(Error), 1u);
    EXPECT_NE(log.At(Error)[0].find("too short"), std::string::npos);
    Resources().FreeTexture(texture);
}

TEST_F(GpuResourcesTest, RenderTargetTexturesClampAndFilterLinearlyOrNearest) {
    GpuTexture* color = Resources().CreateTexture(8, 8, RGBA16F, {}, false, false);
    GpuTexture* depth = Resources().CreateTexture(8, 8, Depth32F, {}, false, false);
    // Clamping keeps a lookup at the border of a target from blending in texels of the opposite
    // side.
    EXPECT_EQ(TextureParameter(color->texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    // The filter must not ask for mipmaps: a texture with only its base level would be incomplete
    // under such a filter and could not be sampled properly.
    EXPECT_EQ(TextureParameter(color->texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    // Depth is read unfiltered, since the mean of a near and a far depth is a distance at which
    // neither surface lies.
    EXPECT_EQ(TextureParameter(depth->texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(TextureParameter(depth->texture, GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    GLint internalFormat = 0;
    glGetTextureLevelParameteriv(depth->texture, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, GL_DEPTH_COMPONENT32F);
    Resources().FreeTexture(color);
    Resources().FreeTexture(depth);
}

TEST_F(GpuResourcesTest, MultisampledTextureHasTheLayersSampleCount) {
    GpuTexture* texture = Resources().CreateTexture(8, 8, RGBA16F, {}, true, false);
    EXPECT_TRUE(texture->multisample);
    GLint samples = 0;
    glGetTextureLevelParameteriv(texture->texture, 0, GL_TEXTURE_SAMPLES, &samples);
    // The driver's count is compared with the layer's own number, so the test holds no constant
    // that has to follow it.
    EXPECT_EQ(samples, GL().SampleCount());
    Resources().FreeTexture(texture);
}

TEST_F(GpuResourcesTest, FreeTextureDeletesTheNameAndIgnoresNone) {
    GpuTexture* texture = Resources().CreateTexture(2, 2, RGBA8, {}, false, false);
    // Copied first, because the record must not be read once it has been freed.
    unsigned name = texture->texture;
    // Recording starts after the texture is made, so an empty log shows that freeing null makes no
    // GL call.
    GLCallLog calls;
    Resources().FreeTexture(nullptr);
    EXPECT_TRUE(calls.Calls().empty());
    Resources().FreeTexture(texture);
    EXPECT_FALSE(glIsTexture(name));
}

// The counts a soak reads: each kind the layer makes counts one while it lives.
TEST_F(GpuResourcesTest, LiveObjectCountsFollowEveryKindMadeAndDeleted) {
    // The checks compare with this snapshot, so objects that were alive before the test cancel
    // out.
    const GLObjectCounts before = LiveGLObjects();
    const unsigned texture = GL().CreateTexture(2, 2, RGBA8, false, false, false);
    const unsigned buffer = GL().CreateVertexBuffer(16);
    const unsigned frameBuffer = GL().CreateFrameBuffer(0, texture, 0, false);
    const unsigned vertexArray = GL().CreateVertexArray();
    const GLObjectCounts made = LiveGLObjects();
    EXPECT_EQ(made.textures, before.textures + 1);
    EXPECT_EQ(made.buffers, before.buffers + 1);
    EXPECT_EQ(made.frameBuffers, before.frameBuffers + 1);
    EXPECT_EQ(made.vertexArrays, before.vertexArrays + 1);
    EXPECT_EQ(made.programs, before.programs);
    // The total must rise by the four objects made here and no more, which also catches a helper
    // object left over by one of the calls.
    EXPECT_EQ(made.Total(), before.Total() + 4);

    // Deleted in the reverse order of making, so the frame buffer goes before the texture attached
    // to it.
    GL().DeleteVertexArray(vertexArray);
    GL().DeleteFrameBuffer(frameBuffer);
    GL().DeleteBuffer(buffer);
    GL().DeleteTexture(texture);
    GL().DeleteVertexArray(0);  // none: nothing to count
    GL().DeleteTexture(0);
    GL().BindFrameBuffer(0);
    const GLObjectCounts after = LiveGLObjects();
    EXPECT_EQ(after.textures, before.textures);
    EXPECT_EQ(after.buffers, before.buffers);
    EXPECT_EQ(after.frameBuffers, before.frameBuffers);
    EXPECT_EQ(after.vertexArrays, before.vertexArrays);
}

TEST_F(GpuResourcesTest, UploadsKeepTheCpuCopiesEqualToTheBuffers) {
    GpuMesh* mesh = Resources().CreateMesh();
    // Format 5 takes six floats, or 24 bytes, a vertex: 72 bytes for the three.
    std::vector<float> vertices(3 * 6);  // position and normal
    for (size_t i = 0; i < vertices.size(); ++i) vertices[i] = float(i) * 0.5f;
    const uint32_t indices[] = {2, 0, 1, 1, 2, 0};
    // An upload is given only a pointer, so the format and count set before it decide how many
    // bytes it copies. The source must hold at least that much.
    mesh->SetFormat(Resources().GetVertexFormat(5), 3);
    mesh->UploadVertices(vertices.data());
    mesh->SetIndexCount(6);
    mesh->UploadIndices(indices);

    EXPECT_EQ(mesh->vertexBytes, 3 * 24);
    // A wrong size has to end the test here, or the memcmp below would read past the end of the
    // copy.
    ASSERT_EQ(mesh->vertexData.size(), size_t(3 * 24));
    EXPECT_EQ(std::memcmp(mesh->vertexData.data(), vertices.data(), 3 * 24), 0);
    EXPECT_EQ(BufferContent(mesh->vertexBuffer, 3 * 24), mesh->vertexData);
    EXPECT_EQ(mesh->indexData, (std::vector<uint32_t>{2, 0, 1, 1, 2, 0}));
    std::vector<uint8_t> indexBytes = BufferContent(mesh->indexBuffer, sizeof(indices));
    EXPECT_EQ(std::memcmp(indexBytes.data(), indices, sizeof(indices)), 0);
    Resources().FreeMesh(mesh);
}

// 15 x 32 and 20 x 24 both make 480 bytes, so the second SetFormat only changes the format and the
// count. At 21 x 24 = 504 bytes the buffer has to be replaced.
TEST_F(GpuResourcesTest, SameByteSizeKeepsTheVertexBuffer) {
    GpuMesh* mesh = Resources().CreateMesh();
    mesh->SetFormat(Resources().GetVertexFormat(7), 15);  // 15 × 32 bytes
    unsigned buffer = mesh->vertexBuffer;
    const uint8_t* copy = mesh->vertexData.data();
    GLCallLog calls;
    mesh->SetFormat(Resources().GetVertexFormat(5), 20);  // 20 × 24 bytes
    EXPECT_TRUE(calls.Calls().empty());
    EXPECT_EQ(mesh->vertexBuffer, buffer);
    // The unchanged address shows that the CPU copy was not reallocated either.
    EXPECT_EQ(mesh->vertexData.data(), copy);
    EXPECT_EQ(mesh->vertexCount, 20);
    EXPECT_EQ(mesh->format, Resources().GetVertexFormat(5));

    mesh->SetFormat(Resources().GetVertexFormat(5), 21);
    // Not compared with the old name, because GL may hand out a name again once it is deleted.
    EXPECT_NE(mesh->vertexBuffer, 0u);
    EXPECT_EQ(mesh->vertexBytes, 21 * 24);
    EXPECT_EQ(mesh->vertexData.size(), size_t(21 * 24));
    // The replaced buffer is deleted once, under its old name; a missing call would mean a leak on
    // each change of size.
    EXPECT_EQ(calls.CallsOf("glDeleteBuffers"),
              (std::vector<std::string>{
                  GLCall("glDeleteBuffers", 1, static_cast<const GLuint*>(&buffer))}));
    Resources().FreeMesh(mesh);
}

TEST_F(GpuResourcesTest, IndexCountZeroDeletesTheIndexBuffer) {
    GpuMesh* mesh = Resources().CreateMesh();
    mesh->SetIndexCount(6);
    unsigned buffer = mesh->indexBuffer;
    ASSERT_NE(buffer, 0u);
    GLCallLog calls;
    // Setting the count it already has must leave the buffer alone, without a single GL call.
    mesh->SetIndexCount(6);
    EXPECT_TRUE(calls.Calls().empty());
    mesh->SetIndexCount(0);
    EXPECT_EQ(mesh->indexBuffer, 0u);
    // The driver is asked as well, since a field set to 0 alone could hide a buffer that still
    // lives.
    EXPECT_FALSE(glIsBuffer(buffer));
    mesh->UploadIndices(nullptr);  // nothing to copy
    EXPECT_TRUE(mesh->indexData.empty());
    Resources().FreeMesh(mesh);
}

TEST_F(GpuResourcesTest, FreeMeshReleasesOnlyMeshesOfTheManager) {
    size_t before = Resources().MeshCount();
    GpuMesh* mesh = Resources().CreateMesh();
    EXPECT_EQ(Resources().MeshCount(), before + 1);
    mesh->SetFormat(Resources().GetVertexFormat(1), 4);
    mesh->SetIndexCount(3);
    // Both names are saved while the mesh exists; after FreeMesh they are the only way to ask the
    // driver about its buffers.
    unsigned vertexBuffer = mesh->vertexBuffer, indexBuffer = mesh->indexBuffer;

    LogCapture log;
    Resources().FreeMesh(nullptr);
    EXPECT_TRUE(log.Messages().empty());
    Resources().FreeMesh(mesh);
    EXPECT_EQ(Resources().MeshCount(), before);
    EXPECT_FALSE(glIsBuffer(vertexBuffer));
    EXPECT_FALSE(glIsBuffer(indexBuffer));
    // A second free of the same pointer is refused instead of destroying it twice.
    Resources().FreeMesh(mesh);
    // Freeing null logs nothing and the first real free succeeds, so the single error belongs to
    // the repeated free.
    EXPECT_EQ(log.CountAt(Error), 1u);
}

// The static pointers must be the very formats the service's manager hands out, not equal copies,
// or a comparison by pointer would fail between code using one and code using the other.
TEST_F(GpuResourcesTest, StartUpFormatsAreKeptProcessWide) {
    EXPECT_EQ(GpuResourceManager::positionFormat, Resources().GetVertexFormat(1));
    EXPECT_EQ(GpuResourceManager::positionNormalFormat, Resources().GetVertexFormat(5));
    EXPECT_EQ(GpuResourceManager::positionTexCoordNormalFormat, Resources().GetVertexFormat(7));
    EXPECT_EQ(GpuResourceManager::positionTexCoordNormalTangentFormat,
              Resources().GetVertexFormat(15));
    EXPECT_EQ(GpuResourceManager::positionTexCoordFormat, Resources().GetVertexFormat(3));
}

TEST_F(GpuResourcesTest, TeardownReleasesTheMeshesLeft) {
    unsigned vertexBuffer = 0, indexBuffer = 0;
    {
        // A second manager on the same GL layer, destroyed at the closing brace. Its mesh is
        // deliberately not freed by hand, so the destructor has to do it.
        GpuResourceManager local(*EngineServices::openGL);
        GpuMesh* mesh = local.CreateMesh();
        // No upload is needed: setting the format and the index count already makes the buffers.
        mesh->SetFormat(local.GetVertexFormat(1), 3);
        mesh->SetIndexCount(3);
        vertexBuffer = mesh->vertexBuffer;
        indexBuffer = mesh->indexBuffer;
    }
    // The context outlives the local manager, so the driver can still be asked about the names.
    EXPECT_FALSE(glIsBuffer(vertexBuffer));
    EXPECT_FALSE(glIsBuffer(indexBuffer));
    // The service's formats stay the process-wide ones.
    EXPECT_EQ(GpuResourceManager::positionFormat, Resources().GetVertexFormat(1));
}

namespace {

// Positions pass through as clip coordinates, so (-1, -1) is the lower left corner of the target
// whatever its size.
const char* const normalColorVertex =
    "#version 430 core\n"
    "in vec3 aPosition;\n"
    "in vec3 aNormal;\n"
    "out vec3 normal;\n"
    "void main() { normal = aNormal; gl_Position = vec4(aPosition, 1.0); }\n";

// The normal (1, 0, 0) becomes red at 255. Components below 0 would be clamped to 0 in an RGBA8
// target.
const char* const normalColorFragment =
    "#version 430 core\n"
    "in vec3 normal;\n"
    "out vec4 color;\n"
    "void main() { color = vec4(normal, 1.0); }\n";

// Draws meshes into a 16 x 16 RGBA8 target with a program that paints each
// vertex's normal as its colour.
class MeshDrawTest : public GpuResourcesTest {
protected:
    static constexpr int Size = 16;

    void SetUp() override {
        GpuResourcesTest::SetUp();
        // A fatal failure in the base class only returns from that function, so it has to be
        // checked here before the services are used.
        if (HasFatalFailure()) return;
        target = Resources().CreateTexture(Size, Size, RGBA8, {}, false, false);
        frameBuffer = GL().CreateFrameBuffer(0, target->texture, 0, false);
        program = GL().CreateShaderFromSource(normalColorVertex, normalColorFragment);
        // Without a program the lines below would dereference null, hence the fatal check.
        ASSERT_TRUE(program);
        // The target, viewport and program stay set for the test body, which only has to draw and
        // read pixels.
        GL().BindFrameBuffer(frameBuffer);
        GL().SetViewport(0, 0, Size, Size, 0.0f, 1.0f);
        GL().Clear(true, false, 0x000000);
        GL().UseProgram(program->program);
    }
    // Runs even when SetUp stopped early, so the program may still be null. The base class comes
    // last, as the deletions before it need its services and context.
    void TearDown() override {
        for (GpuMesh* mesh : meshes) Resources().FreeMesh(mesh);
        if (program) GL().DeleteProgram(program->program);
        GL().DeleteFrameBuffer(frameBuffer);
        Resources().FreeTexture(target);
        GpuResourcesTest::TearDown();
    }

    // The corners of the target, (-1, -1), (1, -1), (-1, 1), (1, 1), with one normal.
    GpuMesh* CornerMesh(const std::vector<uint32_t>& indices) {
        // Six floats a vertex, position then normal, as positionNormalFormat lays them out. The
        // shared normal (1, 0, 0) paints whatever is covered red.
        const float vertices[] = {-1, -1, 0, 1, 0, 0, 1, -1, 0, 1, 0, 0,
                                  -1, 1,  0, 1, 0, 0, 1, 1,  0, 1, 0, 0};
        GpuMesh* mesh = Resources().CreateMesh();
        // Noted at once, so TearDown frees the mesh even if a failed assertion leaves the test
        // early.
        meshes.push_back(mesh);
        mesh->SetFormat(GpuResourceManager::positionNormalFormat, 4);
        mesh->UploadVertices(vertices);
        // An empty list gives a count of 0 and no index buffer, and the upload after it then has
        // nothing to read.
        mesh->SetIndexCount(int(indices.size()));
        mesh->UploadIndices(indices.data());
        return mesh;
    }

    GpuTexture* target = nullptr;
    unsigned frameBuffer = 0;
    std::unique_ptr<ShaderProgram> program;
    std::vector<GpuMesh*> meshes;
};

const Pixel red = {255, 0, 0, 255};
// Equals the cleared target, alpha included, so it marks pixels no triangle has painted.
const Pixel black = {0, 0, 0, 255};

}  // namespace

TEST_F(MeshDrawTest, IndexedQuadCoversTheTarget) {
    // Two triangles sharing the diagonal between corners 1 and 2. Together they must paint all 256
    // pixels, without a gap along that diagonal.
    GpuMesh* quad = CornerMesh({0, 1, 2, 2, 1, 3});
    quad->Draw(program->attributes, 1, PrimitiveTriangles);
    for (const Pixel& pixel : ReadPixels(0, 0, Size, Size)) ASSERT_EQ(pixel, red);
}

TEST_F(MeshDrawTest, IndicesChooseTheVertices) {
    GpuMesh* upperRight = CornerMesh({1, 3, 2});
    upperRight->Draw(program->attributes, 1, PrimitiveTriangles);
    // Corners 1, 3 and 2 enclose the half where x + y > 0. The centre of pixel 13 lies at 13.5 / 8
    // - 1 = 0.6875 on both axes, well inside; that of pixel 2 lies at -0.6875, well outside.
    EXPECT_EQ(ReadPixel(13, 13), red);
    EXPECT_EQ(ReadPixel(2, 2), black);
}

TEST_F(MeshDrawTest, WithoutIndicesTheVerticesAreDrawnInOrder) {
    GpuMesh* mesh = CornerMesh({});
    EXPECT_EQ(mesh->indexBuffer, 0u);
    GLCallLog calls;
    mesh->Draw(program->attributes, 1, PrimitiveTriangles);
    // All four vertices are passed, but triangles take three at a time, so GL drops the fourth and
    // one triangle appears.
    EXPECT_EQ(calls.CallsOf("glDrawArraysInstanced"),
              (std::vector<std::string>{GLCall("glDrawArraysInstanced", GL_TRIANGLES, 0, 4, 1)}));
    EXPECT_EQ(ReadPixel(2, 2), red);  // vertices 0, 1, 2: the lower left half
    EXPECT_EQ(ReadPixel(13, 13), black);
}

TEST_F(MeshDrawTest, IndexCountZeroDrawsTheVertices) {
    GpuMesh* mesh = CornerMesh({1, 3, 2});
    // The indices were already uploaded. Were they still used, the upper right half would be red
    // instead of the lower left.
    mesh->SetIndexCount(0);
    mesh->Draw(program->attributes, 1, PrimitiveTriangles);
    EXPECT_EQ(ReadPixel(2, 2), red);
    EXPECT_EQ(ReadPixel(13, 13), black);
}

// A mesh without normals must not read the normals another mesh left behind.
TEST_F(MeshDrawTest, InputTheFormatLacksIsNotFedFromAnEarlierMesh) {
    // Leaves an array of red normals behind. The check after it is fatal because the black
    // expected later means little unless this draw did paint the pixel.
    CornerMesh({0, 1, 2})->Draw(program->attributes, 1, PrimitiveTriangles);
    ASSERT_EQ(ReadPixel(2, 2), red);
    GL().Clear(true, false, 0x000000);
    // The same corners without normals, 12 bytes a vertex to match positionFormat.
    const float positions[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0};
    GpuMesh* bare = Resources().CreateMesh();
    meshes.push_back(bare);
    bare->SetFormat(GpuResourceManager::positionFormat, 4);
    bare->UploadVertices(positions);
    GLCallLog calls;
    bare->Draw(program->attributes, 1, PrimitiveTriangles);
    // The mesh's own vertex array object enables only the position.
    int positionLocation = glGetAttribLocation(program->program, "aPosition");
    // An input whose array is not enabled gets GL's constant attribute value, by default (0, 0, 0,
    // 1), so aNormal reads as zero. The location is asked of the program because the linker may
    // choose it.
    EXPECT_EQ(
        calls.CallsOf("glEnableVertexAttribArray"),
        (std::vector<std::string>{GLCall("glEnableVertexAttribArray", GLuint(positionLocation))}));
    EXPECT_EQ(ReadPixel(2, 2), black);  // the constant normal (0, 0, 0)
}

TEST_F(MeshDrawTest, MeshWithoutVerticesDrawsNothing) {
    GpuMesh* empty = Resources().CreateMesh();
    meshes.push_back(empty);
    GLCallLog calls;
    // The mesh has had no format set and so has no vertices to draw; Draw must return before it
    // touches any GL state.
    empty->Draw(program->attributes, 1, PrimitiveTriangles);
    EXPECT_TRUE(calls.Calls().empty());
}

// The mesh supplies three floats although the shader declares four. GL fills a missing w with 1,
// which this program paints as full red.
TEST_F(MeshDrawTest, PositionDeclaredAsVec4GetsThreeFloatsAndOne) {
    auto wide = GL().CreateShaderFromSource(
        "#version 430 core\nin vec4 aPosition;\nout float w;\n"
        "void main() { w = aPosition.w; gl_Position = vec4(aPosition.xyz, 1.0); }\n",
        "#version 430 core\nin float w;\nout vec4 color;\nvoid main() { color = vec4(w, 0, 0, 1); }\n");
    ASSERT_TRUE(wide);
    GL().UseProgram(wide->program);
    // The attributes must come from this program and not from the fixture's, since locations
    // belong to the program that was linked.
    CornerMesh({0, 1, 2, 2, 1, 3})->Draw(wide->attributes, 1, PrimitiveTriangles);
    EXPECT_EQ(ReadPixel(8, 8), red);
    GL().DeleteProgram(wide->program);
}
