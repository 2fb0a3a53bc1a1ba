// "Static Mesh" payloads and the mesh node against the real driver.
#include "document/MeshPayload.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LoaderTestHelpers.h"
#include "SlotTestNode.h"
#include "render/EngineServices.h"
#include "graph/NodeClass.h"
#include "render/GpuResourceManager.h"
#include "scene/StaticMeshNode.h"
#include "support/GLTestContext.h"

namespace {

// Loads one mesh element at a time and captures what is logged meanwhile. The loader is declared
// after the log and so is destroyed before it, which keeps the capture in place while the loader
// goes away.
class MeshPayload : public GLServicesTest {
protected:
    // Each call replaces the loader, so a node from an earlier call must not be used after the
    // next one. The result is null when the element was skipped.
    StaticMeshNode* LoadMesh(const std::string& members) {
        return LoadSingleElement<StaticMeshNode>(loader, "Static Mesh", members);
    }

    // Turns the mesh's raw vertex bytes back into floats for comparison. Copying with memcpy
    // avoids reading the bytes through a float pointer, and the empty check keeps a possibly null
    // data() out of the call.
    static std::vector<float> Vertices(const GpuMesh& mesh) {
        std::vector<float> floats(mesh.vertexData.size() / sizeof(float));
        if (!floats.empty())
            std::memcpy(floats.data(), mesh.vertexData.data(), floats.size() * sizeof(float));
        return floats;
    }

    LogCapture log;
    std::unique_ptr<JSONDeserializer> loader;
};

TEST_F(MeshPayload, PositionsOnlyWithoutIndices) {
    StaticMeshNode* node = LoadMesh(R"("format": 1, "vertexcount": 3,
                                       "vertices": [0, 0, 0, 1, 0, 0, 0, 1.5, -2])");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(log.CountAt(Error), 0u);
    GpuMesh* mesh = node->GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->format, EngineServices::gpuResources->GetVertexFormat(1));
    EXPECT_EQ(mesh->vertexCount, 3);
    // 3 vertices of 3 floats, 4 bytes each: 3 * 3 * 4 = 36.
    EXPECT_EQ(mesh->vertexBytes, 36);
    EXPECT_NE(mesh->vertexBuffer, 0u);
    EXPECT_EQ(Vertices(*mesh), (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1.5f, -2}));
    EXPECT_EQ(mesh->indexCount, 0);
    // Without indices no buffer is made, and 0 is the name OpenGL never gives to a buffer object.
    EXPECT_EQ(mesh->indexBuffer, 0u);
}

TEST_F(MeshPayload, InterleavedVerticesWithIndices) {
    // Mask 7: position, texture coordinate, normal; 8 floats a vertex.
    StaticMeshNode* node = LoadMesh(R"("format": 7, "vertexcount": 3,
        "vertices": [0, 0, 0, 0, 0, 0, 0, 1,  1, 0, 0, 1, 0, 0, 0, 1,  0, 1, 0, 0, 1, 0, 0, 1],
        "indexcount": 6, "indices": [0, 1, 2, 2, 1, 0])");
    ASSERT_TRUE(node && node->GetMesh());
    GpuMesh* mesh = node->GetMesh();
    // 3 vertices of 8 floats, 4 bytes each: 3 * 8 * 4 = 96.
    EXPECT_EQ(mesh->vertexBytes, 96);
    // Float 11 is float 3 of the second vertex (8 + 3), the first one after its position, so a
    // wrong stride or attribute order would show here.
    EXPECT_EQ(Vertices(*mesh)[11], 1.0f);
    EXPECT_EQ(mesh->indexCount, 6);
    EXPECT_NE(mesh->indexBuffer, 0u);
    EXPECT_EQ(mesh->indexData, (std::vector<uint32_t>{0, 1, 2, 2, 1, 0}));
    EXPECT_EQ(log.CountAt(Error), 0u);
}

TEST_F(MeshPayload, CountsDecideMissingAreZeroSurplusIgnored) {
    // The counts set the sizes and the arrays only fill them. Two vertices of format 1 need 6
    // floats, so four given numbers are followed by two zeros. Entries past the count are not even
    // checked: the text "surplus", the index 7 and the "x" cause no error. Format 17 is 16 + 1,
    // which leaves three floats a vertex, and format 0 has none, so its mesh exists with empty
    // vertex data.
    const struct {
        const char* members;
        std::vector<float> vertices;
        std::vector<uint32_t> indices;
    } cases[] = {
        {R"("format": 1, "vertexcount": 2, "vertices": [1, 2, 3, 4])", {1, 2, 3, 4, 0, 0}, {}},
        {R"("format": 1, "vertexcount": 1, "vertices": [1, 2, 3, 4, "surplus"])", {1, 2, 3}, {}},
        {R"("format": 1, "vertexcount": 2, "vertices": [], "indexcount": 4, "indices": [1, 1])",
         {0, 0, 0, 0, 0, 0},
         {1, 1, 0, 0}},
        {R"("format": 1, "vertexcount": 2, "vertices": [], "indexcount": 2, "indices": [1, 0, 7, "x"])",
         {0, 0, 0, 0, 0, 0},
         {1, 0}},
        // Bits above bit 3 are no attributes.
        {R"("format": 17, "vertexcount": 1, "vertices": [5, 6, 7, 8])", {5, 6, 7}, {}},
        {R"("format": 0, "vertexcount": 4, "vertices": [5])", {}, {}},
    };
    for (const auto& c : cases) {
        StaticMeshNode* node = LoadMesh(c.members);
        ASSERT_TRUE(node && node->GetMesh()) << c.members;
        EXPECT_EQ(Vertices(*node->GetMesh()), c.vertices) << c.members;
        EXPECT_EQ(node->GetMesh()->indexData, c.indices) << c.members;
        EXPECT_EQ(node->GetMesh()->indexCount, static_cast<int>(c.indices.size())) << c.members;
    }
    // The log is not cleared between the cases, so this covers them all.
    EXPECT_EQ(log.CountAt(Error), 0u);
}

// An empty list behaves like an absent one: the mesh is drawn without indices and gets no index
// buffer.
TEST_F(MeshPayload, EmptyIndexListGivesNoIndexBuffer) {
    StaticMeshNode* node = LoadMesh(R"("format": 1, "vertexcount": 1, "vertices": [1, 2, 3],
                                       "indexcount": 0, "indices": [])");
    ASSERT_TRUE(node && node->GetMesh());
    EXPECT_EQ(node->GetMesh()->indexBuffer, 0u);
    EXPECT_EQ(node->GetMesh()->indexCount, 0);
}

// Payloads that would read outside a buffer or exhaust memory: the node stays, without a mesh.
TEST_F(MeshPayload, OutOfRangeOrOversizedMeshesAreRejected) {
    // The cases sit at the edges of the checks. Index 3 is the first one past 3 vertices, and
    // 4294967295 would look like -1, and so below the vertex count, if it were compared as a
    // signed number. 22369622 vertices of 3 floats make 67108866, two over the limit, while one
    // vertex fewer would fit. The product for format 15 does not fit in 32 bits, so it must not
    // wrap before it is compared.
    const struct {
        const char* members;
        const char* message;
    } cases[] = {
        {R"("format": 1, "vertexcount": 3, "vertices": [], "indexcount": 3, "indices": [0, 3, 1])",
         "indices[1] is 3, not below vertexcount 3"},
        {R"("format": 1, "vertexcount": 3, "vertices": [], "indexcount": 3, "indices": [0, 1, 4294967295])",
         "indices[2] is 4294967295, not below vertexcount 3"},
        // A missing index counts as 0, which a mesh without vertices cannot draw.
        {R"("format": 1, "vertexcount": 0, "vertices": [], "indexcount": 1, "indices": [])",
         "indices[0] is 0, not below vertexcount 0"},
        {R"("format": 15, "vertexcount": 2147483647, "vertices": [])",
         "2147483647 vertices of format 15 exceed 67108864 floats"},
        {R"("format": 1, "vertexcount": 22369622, "vertices": [])",
         "22369622 vertices of format 1 exceed 67108864 floats"},
        {R"("format": 1, "vertexcount": 1, "vertices": [], "indexcount": 67108865, "indices": [])",
         "67108865 indices exceed 67108864"},
    };
    const size_t meshesBefore = EngineServices::gpuResources->MeshCount();
    for (const auto& c : cases) {
        // Each case must log exactly one error, so those of the case before are dropped first.
        log.Clear();
        StaticMeshNode* node = LoadMesh(c.members);
        // Unlike an element with a mistyped member, one with unusable numbers still yields its
        // node, so connections to it can be kept.
        ASSERT_NE(node, nullptr) << c.members;
        EXPECT_EQ(node->GetMesh(), nullptr);
        EXPECT_TRUE(
            OneErrorContaining(log, {std::string("nodes[0] (id 1) (\"Static Mesh\"): ") + c.message,
                                     "the node has no mesh"}));
    }
    // A refused payload must not leave a mesh behind in the resource manager.
    EXPECT_EQ(EngineServices::gpuResources->MeshCount(), meshesBefore);
}

TEST_F(MeshPayload, MissingOrMistypedMembersSkipTheElement) {
    // Here the shape of the JSON is wrong, so the whole element is dropped instead of only its
    // mesh. A count of 1.5 is refused, not truncated, and for arrays the message names the faulty
    // entry, such as vertices[1] for the text "2". A list of indices needs its count, although a
    // count without a list is accepted.
    const struct {
        const char* members;
        const char* problem;
    } cases[] = {
        {R"("vertexcount": 1, "vertices": [])",
         "\"format\" is missing or not a non-negative 32-bit integer"},
        {R"("format": -1, "vertexcount": 1, "vertices": [])", "\"format\" is missing"},
        {R"("format": 1, "vertices": [])",
         "\"vertexcount\" is missing or not a non-negative 32-bit integer"},
        {R"("format": 1, "vertexcount": -3, "vertices": [])", "\"vertexcount\" is missing"},
        {R"("format": 1, "vertexcount": 1.5, "vertices": [])", "\"vertexcount\" is missing"},
        {R"("format": 1, "vertexcount": 1)", "\"vertices\" is missing or not an array of numbers"},
        {R"("format": 1, "vertexcount": 1, "vertices": {"0": 1})", "\"vertices\" is missing"},
        {R"("format": 1, "vertexcount": 1, "vertices": [1, "2", 3])",
         "\"vertices[1]\" is missing or not a number"},
        {R"("format": 1, "vertexcount": 1, "vertices": [], "indices": [0])",
         "\"indexcount\" is missing or not a non-negative 32-bit integer"},
        {R"("format": 1, "vertexcount": 1, "vertices": [], "indexcount": 1, "indices": 0)",
         "\"indices\" is missing or not an array of non-negative 32-bit integers"},
        {R"("format": 1, "vertexcount": 1, "vertices": [], "indexcount": 2, "indices": [0, -1])",
         "\"indices[1]\" is missing or not a non-negative 32-bit integer"},
        {R"("format": 1, "vertexcount": 1, "vertices": [], "indexcount": 1, "indices": [0.5])",
         "\"indices[0]\" is missing"},
    };
    const size_t meshesBefore = EngineServices::gpuResources->MeshCount();
    for (const auto& c : cases) {
        log.Clear();
        // Null means that the loader has no node of id 1, or one of another class; the message
        // checked next tells that the element was skipped.
        EXPECT_EQ(LoadMesh(c.members), nullptr) << c.members;
        EXPECT_TRUE(OneErrorContaining(
            log,
            {std::string("nodes[0] (id 1) (\"Static Mesh\"): ") + c.problem, "; element skipped"}));
    }
    EXPECT_EQ(EngineServices::gpuResources->MeshCount(), meshesBefore);
}

// The index list is what makes a mesh indexed. If the count alone did, the missing entries would
// be filled in as three zero indices.
TEST_F(MeshPayload, IndexCountWithoutIndicesIsIgnored) {
    StaticMeshNode* node =
        LoadMesh(R"("format": 1, "vertexcount": 1, "vertices": [1, 2, 3], "indexcount": 3)");
    ASSERT_TRUE(node && node->GetMesh());
    EXPECT_EQ(node->GetMesh()->indexCount, 0);
    EXPECT_EQ(log.CountAt(Error), 0u);
}

class StaticMeshNodeTest : public GLServicesTest {};

// The node owns the mesh it is given: replacing it, setting null and destroying the node each free
// the held one. The manager's mesh count shows this without touching a freed mesh.
TEST_F(StaticMeshNodeTest, OwnsOneMeshAtATimeAndTellsItsDependents) {
    GpuResourceManager& resources = *EngineServices::gpuResources;
    const size_t meshesBefore = resources.MeshCount();
    {
        // Declared before the node and so destroyed after it: the node goes away while it is still
        // connected to a living dependent.
        SlotTestNode watcher;
        auto node = std::make_unique<StaticMeshNode>();
        EXPECT_EQ(node->GetMesh(), nullptr);
        EXPECT_EQ(node->GetType(), MeshType);
        watcher.many.Connect(node.get());

        GpuMesh* first = resources.CreateMesh();
        node->SetMesh(first);
        EXPECT_EQ(node->GetMesh(), first);
        EXPECT_EQ(watcher.CountReceived(ValueChanged, &watcher.many), 1u);

        // Freeing the old mesh before comparing would leave the node with a dangling pointer here.
        // Dependents are told all the same, which is why the count below reaches 3 after three
        // calls.
        node->SetMesh(first);  // the same mesh again is kept, not freed
        EXPECT_EQ(resources.MeshCount(), meshesBefore + 1);

        // The new mesh is created before SetMesh runs, so two exist for a moment; the count is
        // back to one more than at the start once the call returns.
        node->SetMesh(resources.CreateMesh());  // the first one is freed
        EXPECT_EQ(resources.MeshCount(), meshesBefore + 1);
        EXPECT_EQ(watcher.CountReceived(ValueChanged, &watcher.many), 3u);

        node->SetMesh(nullptr);
        EXPECT_EQ(resources.MeshCount(), meshesBefore);
        // Leaves one mesh in the node for its destructor to free at the end of the block.
        node->SetMesh(resources.CreateMesh());
    }
    // Destroying the node freed its mesh.
    EXPECT_EQ(resources.MeshCount(), meshesBefore);
}

TEST_F(StaticMeshNodeTest, ClassMakesAndClonesNodesWithoutAMesh) {
    NodeClass* nodeClass = NodeClassRegistry::Instance().Find("Static Mesh");
    ASSERT_NE(nodeClass, nullptr);
    std::unique_ptr<Node> prototype(nodeClass->Create());
    auto* mesh = dynamic_cast<StaticMeshNode*>(prototype.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(prototype->inputs.empty());
    EXPECT_TRUE(prototype->listed.empty());
    // The prototype needs a mesh for the check on the clone to mean something. As a node frees its
    // mesh, a clone that copied the pointer would free the same mesh a second time.
    mesh->SetMesh(EngineServices::gpuResources->CreateMesh());
    std::unique_ptr<Node> clone(nodeClass->Clone(*prototype));
    ASSERT_NE(dynamic_cast<StaticMeshNode*>(clone.get()), nullptr);
    EXPECT_EQ(static_cast<StaticMeshNode*>(clone.get())->GetMesh(), nullptr);
}

}  // namespace
