/*
 * Builds a GPU mesh from a JSON element in three stages: it checks members and counts, copies the
 * numbers into vectors, then creates the mesh and gives it to the node. Each failure returns
 * before CreateMesh, so a refused element leaves the node as it was. The declared counts set the
 * size of the data, and the arrays are fitted to them.
 */
#include "document/MeshPayload.h"

#include <algorithm>
#include <string>
#include <vector>

#include "render/EngineServices.h"
#include "document/JSONReaders.h"
#include "render/GpuResourceManager.h"
#include "scene/StaticMeshNode.h"

namespace {

// A count or mask: a 32-bit integer that is not negative.
bool ReadCount(const rapidjson::Value& element, const char* key, int32_t& out) {
    // A negative number is already stored in out when this answers false, so a caller must not go
    // on with it.
    return ReadInt(element, key, out) && out >= 0;
}

// Copies the first out.size() members of list into out, which keeps its zeros
// where the list is shorter; answers the index of a member of the wrong type, or -1.
template <typename T, typename Is, typename Get>
int64_t CopyArray(const rapidjson::Value& list, std::vector<T>& out, Is is, Get get) {
    // With room for 6 and a list of 4, four members are copied and the last two entries stay 0.
    // Members beyond the room are not even checked for their type.
    size_t count = std::min<size_t>(out.size(), list.Size());
    for (size_t i = 0; i < count; ++i) {
        if (!is(list[static_cast<rapidjson::SizeType>(i)])) return static_cast<int64_t>(i);
        out[i] = get(list[static_cast<rapidjson::SizeType>(i)]);
    }
    return -1;
}

}  // namespace

PayloadResult DeserializeStaticMeshNode(const rapidjson::Value& element, StaticMeshNode& node) {
    int32_t mask = 0;
    int32_t vertexCount = 0;
    if (!ReadCount(element, "format", mask))
        return PayloadResult::Malformed("format", "a non-negative 32-bit integer");
    if (!ReadCount(element, "vertexcount", vertexCount))
        return PayloadResult::Malformed("vertexcount", "a non-negative 32-bit integer");
    const rapidjson::Value* vertexList = FindMember(element, "vertices");
    if (!vertexList || !vertexList->IsArray())
        return PayloadResult::Malformed("vertices", "an array of numbers");
    const rapidjson::Value* indexList = FindMember(element, "indices");
    int32_t indexCount = 0;
    // Without "indices" the mesh is drawn unindexed: "indexcount" is not read and stays 0. With
    // it, "indexcount" is required too.
    if (indexList) {
        if (!indexList->IsArray())
            return PayloadResult::Malformed("indices", "an array of non-negative 32-bit integers");
        if (!ReadCount(element, "indexcount", indexCount))
            return PayloadResult::Malformed("indexcount", "a non-negative 32-bit integer");
    }

    // Asked for only after the member checks, so that a malformed element is reported as malformed
    // even when there is no manager.
    GpuResourceManager* resources = EngineServices::gpuResources;
    if (!resources) return PayloadResult::Rejected("no GPU resource manager; the node has no mesh");
    const VertexFormat* format = resources->GetVertexFormat(static_cast<unsigned>(mask));
    // The stride is in bytes and a float takes 4: 100 vertices of stride 32 make 800 floats.
    // Widening before the multiplication keeps a large vertexCount from overflowing 32 bits.
    const int64_t floatCount = static_cast<int64_t>(vertexCount) * format->stride / 4;
    if (floatCount > MaxMeshFloats)
        return PayloadResult::Rejected(
            std::to_string(vertexCount) + " vertices of format " + std::to_string(mask) +
                " exceed " + std::to_string(MaxMeshFloats) + " floats; the node has no mesh",
            "vertexcount");
    // The limit itself is allowed: 67108864 indices pass and 67108865 are rejected, before the
    // vectors below take any memory.
    if (indexCount > MaxMeshIndices)
        return PayloadResult::Rejected(std::to_string(indexCount) + " indices exceed " +
                                           std::to_string(MaxMeshIndices) +
                                           "; the node has no mesh",
                                       "indexcount");

    // Missing numbers stay 0 and surplus ones are ignored.
    std::vector<float> vertices(static_cast<size_t>(floatCount), 0.0f);
    int64_t wrong = CopyArray(
        *vertexList, vertices, [](const rapidjson::Value& v) { return v.IsNumber(); },
        [](const rapidjson::Value& v) { return v.GetFloat(); });
    if (wrong >= 0)
        return PayloadResult::Malformed("vertices[" + std::to_string(wrong) + "]", "a number");
    std::vector<uint32_t> indices(static_cast<size_t>(indexCount), 0u);
    if (indexList) {
        // IsUint lets through values up to 4294967295, so the loop below still has to compare each
        // index with the vertex count.
        wrong = CopyArray(
            *indexList, indices, [](const rapidjson::Value& v) { return v.IsUint(); },
            [](const rapidjson::Value& v) { return v.GetUint(); });
        if (wrong >= 0)
            return PayloadResult::Malformed("indices[" + std::to_string(wrong) + "]",
                                            "a non-negative 32-bit integer");
    }
    // Padded zeros are tested as well: an empty "indices" with indexcount 1 and vertexcount 0 is
    // rejected, as index 0 has no vertex.
    for (size_t i = 0; i < indices.size(); ++i) {
        if (indices[i] >= static_cast<uint32_t>(vertexCount))
            return PayloadResult::Rejected(
                "indices[" + std::to_string(i) + "] is " + std::to_string(indices[i]) +
                    ", not below vertexcount " + std::to_string(vertexCount) +
                    "; the node has no mesh",
                "indices[" + std::to_string(i) + "]");
    }

    GpuMesh* mesh = resources->CreateMesh();
    mesh->SetFormat(format, vertexCount);
    // The uploads take a bare pointer without a length, so the count is set before each one and
    // must match what its vector holds.
    mesh->UploadVertices(vertices.data());
    if (indexList) {
        mesh->SetIndexCount(indexCount);
        mesh->UploadIndices(indices.data());
    }
    node.SetMesh(mesh);
    return PayloadResult::Loaded();
}
