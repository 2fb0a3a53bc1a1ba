// The production's lookup of repeating textures ("SampleRepeating" in the "uber"
// stub) on the real driver: a tiled floor seen at a grazing angle must come out as
// the plain lookup of the same coordinates draws it, with no seam where the tiles
// repeat, at every anisotropy the player offers; a footprint wider than any
// anisotropy reaches gives the texture's average.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iomanip>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ProductionTest.h"
#include "graph/ValueNode.h"
#include "render/EngineServices.h"
#include "render/GlobalUniforms.h"
#include "render/GpuMesh.h"
#include "render/GpuResourceManager.h"
#include "render/OpenGLAPI.h"
#include "render/RenderQuality.h"
#include "render/TextureFormat.h"
#include "shaders/Pass.h"
#include "shaders/StubNode.h"
#include "support/LogCapture.h"

namespace {

// The window's quad laid out as a floor 40 wide, from 1 to 121 ahead of an eye 1
// above it, through a 60-degree lens: the far rows see it nearly edge-on.
const char* const GrazingFloorVertex = R"(:name "grazing floor"
:input vec3 aPosition
:input vec2 aTexCoord
:output vec2 vTexCoord
SHADER {
  vec3 p = vec3(aPosition.x * 20.0, -1.0, -1.0 - (aPosition.y + 1.0) * 60.0);
  const float focal = 1.7320508, near = 0.5, far = 200.0;
  gl_Position = vec4(p.x * focal * 180.0 / 320.0, p.y * focal,
                     (p.z * (far + near) + 2.0 * far * near) / (near - far), -p.z);
  vTexCoord = aTexCoord;
}
)";

// The floor coloured by lookup, a GLSL expression of "image" and "uv": the floor's
// texture coordinates times repeats.
std::string FloorFragment(const std::string& lookup, float repeats) {
    std::ostringstream text;
    text << ":name \"tiled floor\"\n:param sampler2D image\n:input vec2 vTexCoord\n"
         << ":output vec4 fragColor\nSHADER {\n  vec2 uv = vTexCoord * " << std::fixed
         << std::setprecision(1) << repeats << ";\n  fragColor = " << lookup << ";\n}\n";
    return text.str();
}

// Tiles of 16 texels, two greys in a checker, each framed by a light joint one texel
// wide: the joints of neighbouring repeats meet at the texture's edges. Texels are
// blue, green, red, alpha.
constexpr int TileTexels = 16;
constexpr int TextureSide = 64;

std::vector<uint8_t> TilePixels() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < TextureSide; ++y)
        for (int x = 0; x < TextureSide; ++x) {
            const bool joint = x % TileTexels == 0 || x % TileTexels == TileTexels - 1 ||
                               y % TileTexels == 0 || y % TileTexels == TileTexels - 1;
            const bool dark = (x / TileTexels + y / TileTexels) % 2 == 0;
            const uint8_t grey = joint ? 240 : (dark ? 40 : 140);
            pixels.insert(pixels.end(), {grey, grey, uint8_t(grey / 2), 255});
        }
    return pixels;
}

struct Picture {
    std::vector<Pixel> pixels;
    int floorPixels = 0;  // not the black clear colour
};

bool Differs(const Pixel& a, const Pixel& b, int tolerance) {
    return std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
           std::abs(a.b - b.b) > tolerance;
}

class RepeatingLookupTest : public ProductionTest {
protected:
    void SetUp() override {
        ProductionTest::SetUp();
        if (HasFatalFailure()) return;
        static const float vertices[] = {-1, -1, 0, 0, 0, 1, -1, 0, 1, 0,
                                         -1, 1,  0, 0, 1, 1, 1,  0, 1, 1};
        static const uint32_t indices[] = {0, 1, 2, 2, 1, 3};
        mesh = EngineServices::gpuResources->CreateMesh();
        mesh->SetFormat(GpuResourceManager::positionTexCoordFormat, 4);
        mesh->UploadVertices(vertices);
        mesh->SetIndexCount(6);
        mesh->UploadIndices(indices);
    }

    void TearDown() override {
        if (texture) {
            textureNode.SetValue(nullptr);
            EngineServices::gpuResources->FreeTexture(texture);
        }
        if (mesh) EngineServices::gpuResources->FreeMesh(mesh);
        if (EngineServices::openGL) EngineServices::openGL->SetQuality(RenderQuality());
        ProductionTest::TearDown();
    }

    // The tile texture as documents make theirs (repeating, mipmapped), filtered with anisotropy.
    void MakeTexture(int anisotropy) {
        RenderQuality quality;
        quality.anisotropy = anisotropy;
        EngineServices::openGL->SetQuality(quality);
        texture = EngineServices::gpuResources->CreateTextureFromData(TextureSide, TextureSide,
                                                                      RGBA8, TilePixels());
        textureNode.SetValue(texture);
    }

    // The floor drawn over the black window with fragmentText.
    Picture Draw(const std::string& fragmentText) {
        LogCapture log;
        auto vertex = Stub(GrazingFloorVertex);
        auto fragment = Stub(fragmentText);
        Slot* image = fragment->FindParameterSlot("image");
        EXPECT_NE(image, nullptr);
        if (!image || !image->Connect(&textureNode)) return {};
        Pass pass;
        pass.vertexShader.Connect(vertex.get());
        pass.fragmentShader.Connect(fragment.get());
        pass.faceMode.SetDefault(0.5f);  // every face
        pass.blending.SetDefault(1.0f);  // none
        OpenGLAPI& gl = *EngineServices::openGL;
        gl.BindFrameBuffer(0);
        gl.SetViewport(0, 0, GLTestContext::WindowWidth, GLTestContext::WindowHeight, 0.0f, 1.0f);
        gl.Clear(true, true, 0);
        pass.Evaluate();
        EXPECT_TRUE(pass.HasProgram()) << LoggedProblems(log);
        if (!pass.HasProgram()) return {};
        pass.Apply(globals);
        mesh->Draw(pass.attributes, 1, PrimitiveTriangles);
        Picture picture;
        picture.pixels = ReadPixels(0, 0, GLTestContext::WindowWidth, GLTestContext::WindowHeight);
        for (const Pixel& pixel : picture.pixels)
            if (pixel.r || pixel.g || pixel.b) ++picture.floorPixels;
        image->Disconnect(&textureNode);
        return picture;
    }

    static std::unique_ptr<StubNode> Stub(const std::string& text) {
        auto stub = std::make_unique<StubNode>();
        stub->source.SetDefault(text);
        stub->Evaluate();
        return stub;
    }

    GpuMesh* mesh = nullptr;
    GpuTexture* texture = nullptr;
    StaticValueNode<TextureType> textureNode;
    GlobalUniforms globals;
};

// Where a block of pixels straddles the texture's edge, a lookup that folds the
// coordinates back into one repeat draws dots of the wrong colour along the joints;
// the plain lookup draws none, and takes no shortcut at this distance.
TEST_F(RepeatingLookupTest, GrazingFloorMatchesThePlainLookupAtEveryAnisotropy) {
    const int anisotropies[] = {RenderQuality::MinAnisotropy, 2, RenderQuality::DefaultAnisotropy,
                                RenderQuality::MaxAnisotropy};
    for (int anisotropy : anisotropies) {
        SCOPED_TRACE("anisotropy " + std::to_string(anisotropy));
        MakeTexture(anisotropy);
        const float repeats = 12.0f;
        Picture plain = Draw(FloorFragment("texture(image, uv)", repeats));
        Picture repeating = Draw(FloorFragment("SampleRepeating(image, uv)", repeats));
        ASSERT_EQ(plain.pixels.size(), repeating.pixels.size());
        // The floor fills about half the window, from the bottom to the horizon.
        EXPECT_GT(plain.floorPixels, GLTestContext::WindowWidth * GLTestContext::WindowHeight / 3);
        int differing = 0;
        std::string first;
        for (size_t i = 0; i < plain.pixels.size(); ++i)
            if (Differs(plain.pixels[i], repeating.pixels[i], 8)) {
                if (!differing++) {
                    std::ostringstream where;
                    where << "first at x " << i % GLTestContext::WindowWidth << ", y "
                          << i / GLTestContext::WindowWidth << ": " << repeating.pixels[i]
                          << " instead of " << plain.pixels[i];
                    first = where.str();
                }
            }
        EXPECT_EQ(differing, 0) << first;
        textureNode.SetValue(nullptr);
        EngineServices::gpuResources->FreeTexture(texture);
        texture = nullptr;
    }
}

// A hundred thousand repeats across the floor: every pixel spans far more of the
// texture than 16x anisotropy filters, so each one reads the average, as the
// last mipmap level holds it.
TEST_F(RepeatingLookupTest, FootprintBeyondEveryAnisotropyReadsTheAverage) {
    MakeTexture(RenderQuality::MaxAnisotropy);
    Picture average = Draw(FloorFragment("textureLod(image, uv, 6.0)", 1.0f));
    Picture repeating = Draw(FloorFragment("SampleRepeating(image, uv)", 100000.0f));
    ASSERT_FALSE(average.pixels.empty());
    ASSERT_EQ(average.pixels.size(), repeating.pixels.size());
    EXPECT_GT(repeating.floorPixels, GLTestContext::WindowWidth * GLTestContext::WindowHeight / 3);
    int differing = 0;
    for (size_t i = 0; i < average.pixels.size(); ++i)
        if (Differs(average.pixels[i], repeating.pixels[i], 1)) ++differing;
    EXPECT_EQ(differing, 0);
}

}  // namespace
