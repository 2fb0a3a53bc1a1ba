// The importer on small files the tests make: which nodes a model or picture
// becomes (classes, vertex format masks, counts, transforms, texel order),
// and the refusals that leave nothing made. Runs against the real driver:
// every fragment is checked by the loader, which makes its meshes and textures.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "app/ShaderFolder.h"
#include "document/Base64Decode.h"
#include "document/Base64Encode.h"
#include "support/ImportFixtures.h"
#include "import/Importer.h"
#include "math/Quat.h"
#include "render/EngineServices.h"
#include "shaders/StubLibrary.h"
#include "support/GLTestContext.h"
#include "support/ScopedService.h"
#include "support/TempFolder.h"
#include "system/System.h"

namespace {

using ImportFixtures::AsText;

// A fragment's elements by class, for looking at what an import made.
class Fragment {
public:
    explicit Fragment(const std::string& text) {
        parsed.Parse(text.c_str());
        if (parsed.HasParseError() || !parsed.HasMember("nodes")) return;
        for (const rapidjson::Value& element : parsed["nodes"].GetArray())
            byClass[element["node"].GetString()].push_back(&element);
    }
    size_t Count(const std::string& nodeClass) const {
        auto found = byClass.find(nodeClass);
        return found == byClass.end() ? 0 : found->second.size();
    }
    const rapidjson::Value& First(const std::string& nodeClass) const {
        return *byClass.at(nodeClass).front();
    }
    const rapidjson::Value* Named(const std::string& nodeClass, const std::string& name) const {
        auto found = byClass.find(nodeClass);
        if (found == byClass.end()) return nullptr;
        for (const rapidjson::Value* element : found->second)
            if (element->HasMember("name") && name == (*element)["name"].GetString())
                return element;
        return nullptr;
    }

private:
    rapidjson::Document parsed;
    std::map<std::string, std::vector<const rapidjson::Value*>> byClass;
};

std::vector<uint8_t> Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

// The bundled production's stubs: a "Solid Material" takes its slots from them.
class Import : public GLServicesTest {
protected:
    void SetUp() override {
        GLServicesTest::SetUp();
        ASSERT_FALSE(folder.path.empty());
        LoadShaderFolder(
            System::ToWide(std::string(CADENCE_SOURCE_DIR) + "/production/engine/main/"));
    }
    StubLibrary library;
    ScopedService<StubLibrary> installed{EngineServices::stubLibrary, &library};
    ImportResult Run(const std::string& file) {
        return Importer::ImportFile(folder.path.string(), file);
    }
    TempFolder folder;
};

TEST_F(Import, GltfCubeBecomesMeshMaterialTextureAndDrawables) {
    folder.Write("paint.png", AsText(ImportFixtures::Png(4, 2, Solid(4, 2, 10, 200, 30))));
    folder.Write("cube.gltf",
                 ImportFixtures::CubeGltf(Vec3(1, 2, 3), Vec4(0.5f, 0.25f, 1, 1), "paint.png"));
    const ImportResult result = Run("cube.gltf");
    ASSERT_TRUE(result.imported) << result.refusal;
    const Fragment fragment(result.fragment);

    ASSERT_EQ(fragment.Count("Static Mesh"), 1u);
    const rapidjson::Value& mesh = fragment.First("Static Mesh");
    EXPECT_EQ(mesh["format"].GetInt(), 15);  // position, texture coordinate, normal, tangent
    EXPECT_EQ(mesh["vertexcount"].GetInt(), 24);
    EXPECT_EQ(mesh["vertices"].Size(), 24u * 11u);
    EXPECT_EQ(mesh["indexcount"].GetInt(), 36);

    ASSERT_EQ(fragment.Count("Solid Material"), 1u);
    const rapidjson::Value& material = fragment.First("Solid Material");
    EXPECT_STREQ(material["name"].GetString(), "paint");
    const rapidjson::Value& color = material["slots"]["color"]["default"];
    EXPECT_FLOAT_EQ(color["x"].GetFloat(), 0.5f);
    EXPECT_FLOAT_EQ(color["y"].GetFloat(), 0.25f);
    EXPECT_FLOAT_EQ(color["z"].GetFloat(), 1.0f);
    ASSERT_EQ(fragment.Count("Texture"), 1u);
    const rapidjson::Value& texture = fragment.First("Texture");
    EXPECT_EQ(texture["width"].GetInt(), 4);
    EXPECT_EQ(texture["height"].GetInt(), 2);
    EXPECT_STREQ(texture["type"].GetString(), "RGBA8");
    EXPECT_STREQ(texture["name"].GetString(), "paint.png");
    EXPECT_EQ(material["slots"]["diffuseMap"].GetInt(), texture["id"].GetInt());

    // The file's hierarchy under one drawable named after it; the node keeps its place.
    const rapidjson::Value* group = fragment.Named("Drawable", "cube.gltf");
    ASSERT_NE(group, nullptr) << result.fragment;
    EXPECT_EQ(result.group, (*group)["id"].GetInt());
    const rapidjson::Value* cube = fragment.Named("Drawable", "cube");
    ASSERT_NE(cube, nullptr) << result.fragment;
    const rapidjson::Value& move = (*cube)["slots"]["Move"]["default"];
    EXPECT_FLOAT_EQ(move["x"].GetFloat(), 1);
    EXPECT_FLOAT_EQ(move["y"].GetFloat(), 2);
    EXPECT_FLOAT_EQ(move["z"].GetFloat(), 3);
    EXPECT_EQ((*cube)["slots"]["Mesh"].GetInt(), mesh["id"].GetInt());
    EXPECT_EQ((*cube)["slots"]["Material"].GetInt(), material["id"].GetInt());
    // A graph named after the file holds them all, for the editor.
    const rapidjson::Value* graph = fragment.Named("Graph", "cube.gltf");
    ASSERT_NE(graph, nullptr) << result.fragment;
    EXPECT_EQ((*graph)["slots"]["nodes"].Size(), 5u);
    EXPECT_EQ(result.nodeCount, 6);
}

// A node's rotation and scale become the drawable's Rotate (about x, then y,
// then z) and Scale (base-2 logarithm), in the engine's own conventions; a
// scale that differs along the axes becomes their geometric mean.
TEST_F(Import, NodePlacementsBecomeDrawablePlacements) {
    const Vec3 angles(0.3f, -0.5f, 0.7f);
    const Quat turn = Quat::FromEuler(angles.x, angles.y, angles.z);
    struct Case {
        const char* scale;
        float logScale;
    } cases[] = {{"[2, 2, 2]", 1.0f}, {"[1, 2, 4]", 1.0f}, {"[0.5, 0.5, 0.5]", -1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        char placement[256];
        std::snprintf(placement, sizeof placement,
                      "\"translation\": [1, 2, 3], \"rotation\": [%.9g, %.9g, %.9g, %.9g], "
                      "\"scale\": %s",
                      turn.x, turn.y, turn.z, turn.w, c.scale);
        folder.Write("placed.gltf",
                     ImportFixtures::PlacedCubeGltf(placement, Vec4(1, 1, 1, 1), ""));
        const ImportResult result = Run("placed.gltf");
        ASSERT_TRUE(result.imported) << result.refusal;
        const Fragment fragment(result.fragment);
        const rapidjson::Value* cube = fragment.Named("Drawable", "cube");
        ASSERT_NE(cube, nullptr) << result.fragment;
        const rapidjson::Value& slots = (*cube)["slots"];
        EXPECT_NEAR(slots["Rotate"]["default"]["x"].GetFloat(), angles.x, 1e-4);
        EXPECT_NEAR(slots["Rotate"]["default"]["y"].GetFloat(), angles.y, 1e-4);
        EXPECT_NEAR(slots["Rotate"]["default"]["z"].GetFloat(), angles.z, 1e-4);
        EXPECT_NEAR(slots["Scale"]["default"].GetFloat(), c.logScale, 1e-4);
        EXPECT_FLOAT_EQ(slots["Move"]["default"]["z"].GetFloat(), 3);
    }
}

// A picture inside the model file (a data URI; a GLB's buffer works the same way).
TEST_F(Import, EmbeddedPicturesBecomeTexturesToo) {
    std::string png;
    AppendBase64(png, AsText(ImportFixtures::Png(4, 2, Solid(4, 2, 200, 10, 30))));
    folder.Write("inside.gltf", ImportFixtures::CubeGltf(Vec3(), Vec4(1, 1, 1, 1),
                                                         "data:image/png;base64," + png));
    const ImportResult result = Run("inside.gltf");
    ASSERT_TRUE(result.imported) << result.refusal;
    const Fragment fragment(result.fragment);
    ASSERT_EQ(fragment.Count("Texture"), 1u);
    const rapidjson::Value& texture = fragment.First("Texture");
    EXPECT_STREQ(texture["name"].GetString(), "inside.gltf texture 0");
    EXPECT_EQ(texture["width"].GetInt(), 4);
    const std::string texels = Base64Decode(texture["base64"].GetString());
    ASSERT_EQ(texels.size(), 32u);
    EXPECT_EQ(uint8_t(texels[2]), 200);  // red, third of blue, green, red, alpha
}

// What each kind of file becomes.
TEST_F(Import, EachKindOfFileMakesItsNodes) {
    folder.Write("plain.gltf", ImportFixtures::CubeGltf(Vec3(), Vec4(1, 1, 1, 1), ""));
    folder.Write("quad.obj", ImportFixtures::QuadObj());
    folder.Write("triangle.stl",
                 "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                 "vertex 0 1 0\nendloop\nendfacet\nendsolid t\n");
    folder.Write("triangle.ply",
                 "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
                 "property float z\nelement face 1\nproperty list uchar int vertex_indices\n"
                 "end_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    folder.Write("wall.png", AsText(ImportFixtures::Png(3, 5, Solid(3, 5, 1, 2, 3))));
    folder.Write("wall.jpg", AsText(ImportFixtures::Jpeg(16, 8, Solid(16, 8, 1, 2, 3))));
    struct Case {
        const char* file;
        size_t meshes, materials, textures;
        int mask, vertices, indices;  // of the mesh, when there is one
        int width, height;            // of the texture, when there is one
    };
    const Case cases[] = {
        // Without a texture a mesh keeps its texture coordinates; tangents come with them.
        {"plain.gltf", 1, 1, 0, 15, 24, 36, 0, 0},
        // Normals are generated; the quad's shared corners are joined.
        {"quad.obj", 1, 1, 0, 5, 4, 6, 0, 0},
        {"triangle.stl", 1, 1, 0, 5, 3, 3, 0, 0},
        {"triangle.ply", 1, 1, 0, 5, 3, 3, 0, 0},
        {"wall.png", 0, 0, 1, 0, 0, 0, 3, 5},
        {"wall.jpg", 0, 0, 1, 0, 0, 0, 16, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ImportResult result = Run(c.file);
        ASSERT_TRUE(result.imported) << result.refusal;
        const Fragment fragment(result.fragment);
        EXPECT_EQ(fragment.Count("Static Mesh"), c.meshes);
        EXPECT_EQ(fragment.Count("Solid Material"), c.materials);
        EXPECT_EQ(fragment.Count("Texture"), c.textures);
        if (c.meshes > 0) {
            const rapidjson::Value& mesh = fragment.First("Static Mesh");
            EXPECT_EQ(mesh["format"].GetInt(), c.mask);
            EXPECT_EQ(mesh["vertexcount"].GetInt(), c.vertices);
            EXPECT_EQ(mesh["indexcount"].GetInt(), c.indices);
            EXPECT_NE(result.group, 0);
        } else {
            EXPECT_EQ(result.group, 0);
        }
        if (c.textures > 0) {
            EXPECT_EQ(fragment.First("Texture")["width"].GetInt(), c.width);
            EXPECT_EQ(fragment.First("Texture")["height"].GetInt(), c.height);
        }
    }
}

// Texels are stored blue, green, red, alpha, the picture's bottom row first
// (v = 0 at the bottom, as models' texture coordinates have it).
TEST_F(Import, PicturesKeepTheDocumentsTexelOrder) {
    // The top half red, the bottom half blue; halves of whole JPEG blocks.
    std::vector<uint8_t> rgb = Solid(32, 16, 255, 0, 0);
    const std::vector<uint8_t> blue = Solid(32, 16, 0, 0, 255);
    rgb.insert(rgb.end(), blue.begin(), blue.end());
    folder.Write("rows.png", AsText(ImportFixtures::Png(32, 32, rgb)));
    folder.Write("rows.jpg", AsText(ImportFixtures::Jpeg(32, 32, rgb)));
    for (const char* file : {"rows.png", "rows.jpg"}) {
        SCOPED_TRACE(file);
        const ImportResult result = Run(file);
        ASSERT_TRUE(result.imported) << result.refusal;
        const Fragment fragment(result.fragment);
        const std::string texels = Base64Decode(fragment.First("Texture")["base64"].GetString());
        ASSERT_EQ(texels.size(), 32u * 32u * 4u);
        // The first texel (the bottom row) blue, the last (the top row) red.
        // JPEG's colour transform is lossy: a little slack.
        const size_t last = texels.size() - 4;
        const uint8_t first[4] = {255, 0, 0, 255};
        const uint8_t top[4] = {0, 0, 255, 255};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(uint8_t(texels[i]), first[i], 8) << "bottom row, byte " << i;
            EXPECT_NEAR(uint8_t(texels[last + i]), top[i], 8) << "top row, byte " << i;
        }
    }
}

// Bad input of every kind: refused with the file and the reason, nothing made.
TEST_F(Import, RefusesBadFilesNamingTheFileAndTheReason) {
    std::vector<uint8_t> png = ImportFixtures::Png(8, 8, Solid(8, 8, 9, 9, 9));
    folder.Write("truncated.png", AsText(std::vector<uint8_t>(png.begin(), png.begin() + 60)));
    folder.Write("wide.png", AsText(ImportFixtures::Png(16385, 1, Solid(16385, 1, 0, 0, 0))));
    folder.Write("notes.txt", "nothing a model reader knows\n");
    folder.Write("lines.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nl 1 2\nl 2 3\n");
    folder.Write("broken.gltf",
                 ImportFixtures::CubeGltf(Vec3(), Vec4(1, 1, 1, 1), "").substr(0, 200));
    folder.Write("lost.gltf", ImportFixtures::CubeGltf(Vec3(), Vec4(1, 1, 1, 1), "lost.png"));
    folder.Write("empty.obj", "");
    struct Case {
        const char* file;
        const char* reason;  // part of the refusal
    };
    const Case cases[] = {
        {"missing.glb", "cannot be read"},
        {"truncated.png", "a broken PNG file"},
        {"wide.png", "outside the 1 to 16384 texels a side"},
        {"notes.txt", "not a model Assimp reads"},
        {"lines.obj", "no mesh"},
        {"broken.gltf", "not a model Assimp reads"},
        {"lost.gltf", "texture \"lost.png\": cannot be read"},
        {"empty.obj", "not a model Assimp reads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const ImportResult result = Run(c.file);
        EXPECT_FALSE(result.imported);
        EXPECT_TRUE(result.fragment.empty());
        EXPECT_EQ(result.refusal.rfind(std::string(c.file) + ": ", 0), 0u) << result.refusal;
        EXPECT_NE(result.refusal.find(c.reason), std::string::npos) << result.refusal;
    }
}

}  // namespace
