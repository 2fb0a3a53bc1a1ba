// A model whose counts exceed what the loader accepts is refused from Assimp's
// counts alone, before any of its data is read or any node is made. The scenes
// are built in memory: files that large would not fit a test.
#include <gtest/gtest.h>

#include <assimp/scene.h>

#include <string>

#include "document/MeshPayload.h"
#include "import/FragmentBuilder.h"
#include "import/ModelConverter.h"

namespace {

// One mesh of vertexCount positions and faceCount triangles, of which only
// the first face and the first vertices exist: the converter must not read them.
struct HugeScene {
    HugeScene(unsigned vertexCount, unsigned faceCount) {
        mesh->mNumVertices = vertexCount;
        mesh->mVertices = new aiVector3D[3];
        mesh->mNumFaces = faceCount;
        mesh->mFaces = new aiFace[faceCount];
        for (unsigned f = 0; f < faceCount; ++f) {
            mesh->mFaces[f].mNumIndices = 3;
            mesh->mFaces[f].mIndices = new unsigned[3]{0, 1, 2};
        }
        scene.mNumMeshes = 1;
        scene.mMeshes = new aiMesh* [1] { mesh };
        scene.mRootNode = new aiNode("root");
        scene.mRootNode->mNumMeshes = 1;
        scene.mRootNode->mMeshes = new unsigned[1]{0};
    }
    ~HugeScene() { mesh->mNumVertices = 3; }  // the scene frees the three that exist
    aiScene scene;
    aiMesh* mesh = new aiMesh();
};

TEST(ModelLimits, TooManyVerticesAreRefusedBeforeAnythingIsMade) {
    // Positions only: three floats a vertex.
    const unsigned vertices = unsigned(MaxMeshFloats / 3 + 1);
    HugeScene huge(vertices, 1);
    ModelConverter converter(huge.scene, "huge.obj", nullptr);
    FragmentBuilder fragment;
    int32_t group = 0;
    std::string problem;
    EXPECT_FALSE(converter.Convert(fragment, group, problem));
    EXPECT_NE(problem.find("more than the " + std::to_string(MaxMeshFloats) + " floats"),
              std::string::npos)
        << problem;
    EXPECT_EQ(fragment.Count(), 0);
    EXPECT_EQ(group, 0);
}

TEST(ModelLimits, ASmallMeshOfTheSameShapeIsConverted) {
    HugeScene small(3, 1);
    ModelConverter converter(small.scene, "small.obj", nullptr);
    FragmentBuilder fragment;
    int32_t group = 0;
    std::string problem;
    EXPECT_TRUE(converter.Convert(fragment, group, problem)) << problem;
    EXPECT_EQ(fragment.Count(), 4);  // mesh, group drawable, the root's drawable, material
    EXPECT_NE(group, 0);
}

}  // namespace
