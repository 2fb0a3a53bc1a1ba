/*
 * Builds the nodes in passes over the Assimp scene: first the size limits, then decoding the
 * pictures, then a node per mesh with triangles, and last a walk of the node hierarchy that makes
 * drawables and, on first use, their materials and textures. The passes share tables keyed by mesh
 * index, material index and picture path, so a thing used twice becomes one node. Refusals come in
 * the first two passes; the later ones work on a copy of the fragment, which replaces the caller's
 * at the end.
 */
#include "import/ModelConverter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>
#include <vector>

#include <assimp/material.h>
#include <assimp/scene.h>
#include <meshoptimizer.h>

#include "document/MeshPayload.h"
#include "import/FragmentBuilder.h"

namespace {

// The vertex format mask's attribute bits.
constexpr int32_t PositionBit = 1;
constexpr int32_t TexCoordBit = 2;
constexpr int32_t NormalBit = 4;
constexpr int32_t TangentBit = 8;

// Editor columns of the imported nodes, left to right as data flows.
constexpr float ColumnWidth = 260;
constexpr float RowHeight = 90;

// Only the first texture coordinate set counts. A mesh with positions, texture coordinates and
// normals gives 1 + 2 + 4 = 7.
int32_t MaskOf(const aiMesh& mesh) {
    int32_t mask = PositionBit;
    if (mesh.HasTextureCoords(0)) mask |= TexCoordBit;
    if (mesh.HasNormals()) mask |= NormalBit;
    if (mesh.HasTangentsAndBitangents()) mask |= TangentBit;
    return mask;
}

// Must agree with what Convert appends for each vertex: mask 7 gives 3 + 2 + 3 = 8 floats, and
// mask 15 gives 11. The bitangent is not stored, so a tangent adds just 3.
int32_t FloatsPerVertex(int32_t mask) {
    return 3 + (mask & TexCoordBit ? 2 : 0) + (mask & NormalBit ? 3 : 0) +
           (mask & TangentBit ? 3 : 0);
}

// Points and lines count for nothing. A result of 0 marks a mesh that gets no node and is left out
// of the drawables.
size_t TriangleCount(const aiMesh& mesh) {
    size_t triangles = 0;
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        if (mesh.mFaces[f].mNumIndices == 3) ++triangles;
    return triangles;
}

// Documents hold no NaN or infinity.
float Finite(float value) { return std::isfinite(value) ? value : 0.0f; }

void AppendVec3(std::vector<float>& out, const aiVector3D& v) {
    out.push_back(Finite(v.x));
    out.push_back(Finite(v.y));
    out.push_back(Finite(v.z));
}

// "wood.png" of "textures/wood.png".
std::string BaseNameOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NameOr(const aiString& name, const std::string& fallback) {
    return name.length > 0 ? std::string(name.C_Str(), name.length) : fallback;
}

// The Move, Rotate (x, then y, then z about fixed axes) and Scale (base-2
// logarithm) of a drawable closest to a node's transform. A drawable scales
// uniformly: a non-uniform scale becomes its geometric mean.
struct Placement {
    Vec3 move;
    Vec3 rotate;
    // 0 keeps the size, 1 doubles it and -1 halves it.
    float logScale = 0;
};

// Assimp's matrices act on column vectors, so the translation sits in the fourth column (a4, b4,
// c4) and the first three columns are the images of the x, y and z axes.
Placement PlacementOf(const aiMatrix4x4& m) {
    Placement placement;
    placement.move = Vec3(Finite(m.a4), Finite(m.b4), Finite(m.c4));
    // The length of each axis column is the scale along that axis; dividing by it below leaves the
    // pure rotation.
    const float sx = std::sqrt(m.a1 * m.a1 + m.b1 * m.b1 + m.c1 * m.c1);
    const float sy = std::sqrt(m.a2 * m.a2 + m.b2 * m.b2 + m.c2 * m.c2);
    const float sz = std::sqrt(m.a3 * m.a3 + m.b3 * m.b3 + m.c3 * m.c3);
    // Written as a negated test so that NaN fails it too. Without three usable scales the rotation
    // cannot be extracted, so only the move is kept.
    if (!(sx > 0 && sy > 0 && sz > 0) || !std::isfinite(sx * sy * sz)) return placement;
    // Scales of 1, 2 and 4 give the cube root of 8, which is 2, and so a logScale of 1.
    const float scale = std::cbrt(sx * sy * sz);
    // The tolerance keeps rounding noise in an unscaled matrix from being written as a scale.
    if (std::fabs(scale - 1.0f) > 1e-6f) placement.logScale = Finite(std::log2(scale));
    // R = Rz(c)·Ry(b)·Rx(a): R20 = -sin b, R21 / R22 = tan a, R10 / R00 = tan c.
    const float r20 = std::clamp(m.c1 / sx, -1.0f, 1.0f);
    // The clamp above matters here: rounding could push the ratio slightly past 1, where asin
    // gives NaN.
    const float b = std::asin(-r20);
    float a = 0, c = 0;
    // 0.9999 is reached when b is within about 0.8 degrees of a right angle. There cos b is almost
    // 0, and both atan2 calls would divide up noise.
    if (std::fabs(r20) < 0.9999f) {
        a = std::atan2(m.c2 / sy, m.c3 / sz);
        c = std::atan2(m.b1 / sx, m.a1 / sx);
    } else {
        // Gimbal lock: only a - c (or a + c) is known; put it all in a.
        a = std::atan2(-m.b3 / sz, m.b2 / sy);
    }
    placement.rotate = Vec3(Finite(a), Finite(b), Finite(c));
    return placement;
}

// Writes just the values that differ from no move, no rotation and scale 1, so an identity
// transform adds nothing to the drawable.
void Place(FragmentBuilder& fragment, int32_t drawable, const aiMatrix4x4& transform) {
    const Placement placement = PlacementOf(transform);
    if (placement.move != Vec3()) fragment.SetVec3(drawable, "Move", placement.move);
    if (placement.rotate != Vec3()) fragment.SetVec3(drawable, "Rotate", placement.rotate);
    if (placement.logScale != 0) fragment.SetFloat(drawable, "Scale", placement.logScale);
}

}  // namespace

ModelConverter::ModelConverter(const aiScene& scene, std::string fileName, PictureSource pictures)
    : scene(scene), fileName(std::move(fileName)), pictures(std::move(pictures)) {}

bool ModelConverter::Convert(FragmentBuilder& fragment, int32_t& group, std::string& problem) {
    // Limits first, on Assimp's counts, before anything is made.
    size_t usableMeshes = 0;
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        const size_t triangles = TriangleCount(mesh);
        if (triangles == 0) continue;
        ++usableMeshes;
        // Widened to 64 bits before multiplying, since a 32-bit vertex count times up to 11 floats
        // can exceed 32 bits.
        const int64_t floats = int64_t(mesh.mNumVertices) * FloatsPerVertex(MaskOf(mesh));
        // The vertex count is checked on its own as well because it is later cast to int32_t for
        // the payload.
        if (mesh.mNumVertices > uint32_t(std::numeric_limits<int32_t>::max()) ||
            floats > MaxMeshFloats) {
            problem = "mesh " + std::to_string(m) + " has " + std::to_string(mesh.mNumVertices) +
                      " vertices (" + std::to_string(floats) + " floats), more than the " +
                      std::to_string(MaxMeshFloats) + " floats a mesh may have";
            return false;
        }
        if (int64_t(triangles) * 3 > MaxMeshIndices) {
            problem = "mesh " + std::to_string(m) + " has " + std::to_string(triangles) +
                      " triangles (" + std::to_string(triangles * 3) + " indices), more than the " +
                      std::to_string(MaxMeshIndices) + " indices a mesh may have";
            return false;
        }
    }
    // Scenes made only of points or lines end here, as does one without a root node, which would
    // leave the hierarchy walk nothing to start from.
    if (usableMeshes == 0 || !scene.mRootNode) {
        problem = "it holds no mesh of triangles";
        return false;
    }

    // Pictures are decoded before any node is made, so a missing one refuses cleanly.
    // Materials that name the same picture share one "Texture".
    std::map<std::string, Picture> pictureByPath;
    std::map<unsigned, std::string> materialPictures;  // material → its picture's path
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const unsigned index = scene.mMeshes[m]->mMaterialIndex;
        // Several meshes may share a material; once its picture is known it is not looked up
        // again.
        if (index >= scene.mNumMaterials || materialPictures.count(index)) continue;
        const aiMaterial& material = *scene.mMaterials[index];
        aiString path;
        // The base colour texture wins, and the diffuse one is the fallback for materials that
        // describe no base colour texture.
        if (material.GetTexture(aiTextureType_BASE_COLOR, 0, &path) != AI_SUCCESS &&
            material.GetTexture(aiTextureType_DIFFUSE, 0, &path) != AI_SUCCESS)
            continue;
        materialPictures.emplace(index, path.C_Str());
        if (pictureByPath.count(path.C_Str())) continue;
        Picture picture;
        std::string pictureProblem;
        // Finds pictures stored inside the model, whether named by index such as "*0" or by file
        // name; null means the picture has to come from outside.
        const aiTexture* embedded = scene.GetEmbeddedTexture(path.C_Str());
        bool decoded = false;
        // A height of 0 is Assimp's sign for a compressed picture: pcData then holds the bytes of
        // a whole image file and mWidth is their number, not a width in texels.
        if (embedded && embedded->mHeight == 0) {
            decoded = PictureDecoder::Decode(reinterpret_cast<const uint8_t*>(embedded->pcData),
                                             embedded->mWidth, picture, pictureProblem);
        } else if (embedded) {
            pictureProblem = "its embedded uncompressed texture is not supported";
        } else {
            decoded = pictures(path.C_Str(), picture, pictureProblem);
        }
        if (!decoded) {
            problem = "texture \"" + std::string(path.C_Str()) + "\": " + pictureProblem;
            return false;
        }
        pictureByPath.emplace(path.C_Str(), std::move(picture));
    }

    // Work goes on in a copy, so the caller's fragment stays as it was if anything throws before
    // the move at the end.
    FragmentBuilder made = fragment;
    // One counter for meshes, materials and textures, so no two share a row. Two meshes and a
    // textured material take rows 0 and 1, then 2 for the material and 3 for its texture, at
    // heights 0, 90, 180 and 270.
    int32_t materialRow = 0;
    std::map<unsigned, int32_t> materials;    // Assimp's index → node id
    std::map<std::string, int32_t> textures;  // picture path → node id
    // Returns the node of a material, making it on the first request. It is called only from the
    // hierarchy walk, so a material that no drawable uses gets no node.
    auto materialOf = [&](unsigned index) -> int32_t {
        auto found = materials.find(index);
        if (found != materials.end()) return found->second;
        const aiMaterial* source = index < scene.mNumMaterials ? scene.mMaterials[index] : nullptr;
        const std::string name =
            source ? NameOr(source->GetName(), fileName + " material " + std::to_string(index))
                   : fileName + " material";
        // The light grey stays when the material gives neither a base colour nor a diffuse colour,
        // or when the index fits no material.
        aiColor4D color(0.8f, 0.8f, 0.8f, 1.0f);
        if (source && source->Get(AI_MATKEY_BASE_COLOR, color) != AI_SUCCESS)
            source->Get(AI_MATKEY_COLOR_DIFFUSE, color);
        const int32_t id = made.Add("Solid Material", name);
        made.SetPosition(id, ColumnWidth, RowHeight * float(materialRow++));
        made.SetVec4(id, "color",
                     Vec4(Finite(color.r), Finite(color.g), Finite(color.b), Finite(color.a)));
        auto named = materialPictures.find(index);
        if (named != materialPictures.end()) {
            // A path not seen before is inserted with 0, which stands for "not made yet" because
            // ids start at 1. The reference stores the new id in the map, so the next material
            // with this path reuses the node.
            int32_t& texture = textures[named->second];
            if (texture == 0) {
                const Picture& picture = pictureByPath.at(named->second);
                // An embedded picture has no file name to show: "*0" in "chair.glb" becomes
                // "chair.glb texture 0".
                texture = made.Add("Texture", named->second.rfind('*', 0) == 0
                                                  ? fileName + " texture " + named->second.substr(1)
                                                  : BaseNameOf(named->second));
                made.SetPosition(texture, 0, RowHeight * float(materialRow++));
                made.SetTexturePayload(texture, picture.width, picture.height, picture.pixels);
            }
            made.SetFloat(id, "uvScale", 1);
            made.Connect(id, "diffuseMap", texture);
        }
        materials.emplace(index, id);
        return id;
    };

    // Node id by Assimp mesh index; 0 stays for meshes without triangles, and the walk tests for
    // it.
    std::vector<int32_t> meshes(scene.mNumMeshes, 0);
    for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
        const aiMesh& mesh = *scene.mMeshes[m];
        if (TriangleCount(mesh) == 0) continue;
        const int32_t mask = MaskOf(mesh);
        std::vector<float> vertices;
        vertices.reserve(size_t(mesh.mNumVertices) * size_t(FloatsPerVertex(mask)));
        // Interleaves position, texture coordinates, normal and tangent, in that order, for one
        // vertex after another. The mask tells the reader which parts are there, so order and mask
        // must change together.
        for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
            AppendVec3(vertices, mesh.mVertices[v]);
            if (mask & TexCoordBit) {
                vertices.push_back(Finite(mesh.mTextureCoords[0][v].x));
                vertices.push_back(Finite(mesh.mTextureCoords[0][v].y));
            }
            if (mask & NormalBit) AppendVec3(vertices, mesh.mNormals[v]);
            if (mask & TangentBit) AppendVec3(vertices, mesh.mTangents[v]);
        }
        // Three indices per triangle. The cache optimisation below reorders whole triangles in
        // place and leaves the vertices where they are, so the vertex array still fits.
        std::vector<uint32_t> indices;
        indices.reserve(TriangleCount(mesh) * 3);
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            const aiFace& face = mesh.mFaces[f];
            if (face.mNumIndices != 3) continue;
            // Models wind their faces counter-clockwise; documents clockwise
            // (the solid material culls OpenGL's front faces).
            indices.insert(indices.end(), {face.mIndices[0], face.mIndices[2], face.mIndices[1]});
        }
        // Assimp's validation step has checked every index against the vertex count.
        meshopt_optimizeVertexCache(indices.data(), indices.data(), indices.size(),
                                    mesh.mNumVertices);
        const int32_t id =
            made.Add("Static Mesh", NameOr(mesh.mName, fileName + " mesh " + std::to_string(m)));
        made.SetPosition(id, ColumnWidth, RowHeight * float(materialRow++));
        made.SetMeshPayload(id, mask, static_cast<int32_t>(mesh.mNumVertices), vertices, indices);
        meshes[m] = id;
    }

    // The hierarchy, walked with a stack of our own: files may nest deeply.
    int32_t drawableRow = 0;
    auto newDrawable = [&](const std::string& name) {
        const int32_t id = made.Add("Drawable", name);
        made.SetPosition(id, ColumnWidth * 2, RowHeight * float(drawableRow++));
        return id;
    };
    struct Pending {
        const aiNode* node;
        int32_t drawable;
    };
    // The group only gathers, so that the author moves the whole import with
    // it: a root that draws or moves something becomes its child.
    const aiNode& root = *scene.mRootNode;
    group = newDrawable(fileName);
    std::vector<Pending> stack;
    // Child lists are gathered during the walk and connected after it, so each parent's "Children"
    // is written once with its full list.
    std::vector<std::pair<int32_t, std::vector<int32_t>>> children;
    // A root that does nothing is represented by the group itself, which saves an empty level.
    // Otherwise the group keeps an identity transform and the root's own goes to its child.
    if (root.mNumMeshes == 0 && root.mTransformation.IsIdentity()) {
        stack.push_back({&root, group});
    } else {
        const int32_t child = newDrawable(NameOr(root.mName, fileName + " root"));
        children.emplace_back(group, std::vector<int32_t>{child});
        stack.push_back({&root, child});
    }
    while (!stack.empty()) {
        // Copied before the pop, since the pushes below may reallocate the stack.
        const Pending pending = stack.back();
        stack.pop_back();
        const aiNode& node = *pending.node;
        // A node's transform is relative to its parent, like that of the drawable in the parent's
        // "Children", so nothing is multiplied together here.
        Place(made, pending.drawable, node.mTransformation);
        std::vector<int32_t> below;
        std::vector<unsigned> drawn;
        for (unsigned k = 0; k < node.mNumMeshes; ++k)
            if (node.mMeshes[k] < scene.mNumMeshes && meshes[node.mMeshes[k]] != 0)
                drawn.push_back(node.mMeshes[k]);
        // One mesh is drawn by the node's own drawable; several each by a child.
        for (unsigned mesh : drawn) {
            // A node with meshes 3 and 5 gets two child drawables with a mesh and material each,
            // and they inherit its placement. With mesh 3 alone, the node's drawable holds both
            // connections.
            int32_t target = pending.drawable;
            if (drawn.size() > 1) {
                target = newDrawable(NameOr(scene.mMeshes[mesh]->mName, fileName + " part"));
                below.push_back(target);
            }
            made.Connect(target, "Mesh", meshes[mesh]);
            made.Connect(target, "Material", materialOf(scene.mMeshes[mesh]->mMaterialIndex));
        }
        for (unsigned k = 0; k < node.mNumChildren; ++k) {
            const aiNode* child = node.mChildren[k];
            const int32_t drawable = newDrawable(NameOr(child->mName, fileName + " node"));
            // The stack visits the last child first, but this list keeps the file's order.
            below.push_back(drawable);
            stack.push_back({child, drawable});
        }
        if (!below.empty()) children.emplace_back(pending.drawable, std::move(below));
    }
    for (const auto& [parent, list] : children) made.ConnectAll(parent, "Children", list);
    fragment = std::move(made);
    return true;
}
