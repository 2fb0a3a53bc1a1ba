/*
 * Chooses a way in by the file's first bytes: a PNG or JPEG becomes a texture node, and anything
 * else goes to Assimp and then through ModelConverter. Both ways end in Checked, which puts the
 * nodes in a graph and reports success only for text that FragmentCheck could load. A failed step
 * comes back through Refuse with the caller's own path or name in front. The Assimp importer owns
 * the scene it reads, so it stays alive in the calling function until the conversion is over.
 */
#include "import/Importer.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "import/FragmentBuilder.h"
#include "import/FragmentCheck.h"
#include "import/ModelConverter.h"
#include "import/PictureDecoder.h"

namespace {

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the trailing slash so that a name can be appended directly: "models/chair.gltf" gives
// "models/", and a path without a slash gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ReadBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

ImportResult Refuse(const std::string& file, const std::string& reason) {
    ImportResult result;
    result.refusal = file + ": " + reason;
    return result;
}

// The fragment, once the loader has read it without complaint. A "Graph"
// named after the file holds its nodes, so that the editor lists them wherever
// they end up connected.
ImportResult Checked(const std::string& file, FragmentBuilder& fragment, int32_t group) {
    std::vector<int32_t> members;
    // Ids run from 1 to Count(). The list is complete before the graph is added, so the graph does
    // not become its own member.
    for (int32_t id = 1; id <= fragment.Count(); ++id) members.push_back(id);
    const int32_t graph = fragment.Add("Graph", BaseName(file));
    fragment.ConnectAll(graph, "nodes", members);
    ImportResult result;
    result.fragment = fragment.Text();
    std::string problem;
    if (!FragmentCheck::Loads(result.fragment, problem)) return Refuse(file, problem);
    result.imported = true;
    result.group = group;
    result.nodeCount = fragment.Count();
    return result;
}

ImportResult ImportPicture(const std::string& file, const std::vector<uint8_t>& bytes) {
    Picture picture;
    std::string problem;
    if (!PictureDecoder::Decode(bytes.data(), bytes.size(), picture, problem))
        return Refuse(file, problem);
    FragmentBuilder fragment;
    const int32_t texture = fragment.Add("Texture", BaseName(file));
    fragment.SetTexturePayload(texture, picture.width, picture.height, picture.pixels);
    // Group 0, because a picture brings no drawable to add to a scene.
    return Checked(file, fragment, 0);
}

ImportResult ConvertScene(const std::string& file, const aiScene* scene, const char* readError,
                          const PictureSource& pictures) {
    if (!scene) return Refuse(file, std::string("not a model Assimp reads (") + readError + ")");
    FragmentBuilder fragment;
    int32_t group = 0;
    std::string problem;
    ModelConverter converter(*scene, BaseName(file), pictures);
    if (!converter.Convert(fragment, group, problem)) return Refuse(file, problem);
    return Checked(file, fragment, group);
}

}  // namespace

namespace Importer {

// ModelConverter leans on these: triangulating splits polygons, sorting by primitive type puts
// points and lines into meshes of their own, which it skips, and validation lets it use face
// indices without checking them again.
unsigned ReadFlags() {
    return aiProcess_ValidateDataStructure | aiProcess_Triangulate | aiProcess_SortByPType |
           aiProcess_GenSmoothNormals | aiProcess_CalcTangentSpace |
           aiProcess_JoinIdenticalVertices;
}

ImportResult ImportFile(const std::string& productionFolder, const std::string& path) {
    // With the folder "work", "a.obj" becomes "work/a.obj", while "/tmp/a.obj" stays as it is.
    // Refusals still name path, not full.
    const std::string full =
        path.empty() || path[0] == '/' || productionFolder.empty()
            ? path
            : productionFolder + (productionFolder.back() == '/' ? "" : "/") + path;
    std::vector<uint8_t> bytes;
    if (!ReadBytes(full, bytes)) return Refuse(path, "cannot be read");
    // Told by content, so a picture with a wrong extension still imports as a picture.
    if (PictureDecoder::IsPng(bytes.data(), bytes.size()) ||
        PictureDecoder::IsJpeg(bytes.data(), bytes.size()))
        return ImportPicture(path, bytes);

    // From the file, so that Assimp finds what it refers to (a glTF's buffers).
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(full, ReadFlags());
    const std::string folder = FolderOf(full);
    // Capturing folder by reference holds because ConvertScene makes its calls before ImportFile
    // returns.
    PictureSource pictures = [&folder](const std::string& name, Picture& picture,
                                       std::string& problem) {
        std::vector<uint8_t> pictureBytes;
        if (!ReadBytes(name.size() > 0 && name[0] == '/' ? name : folder + name, pictureBytes)) {
            problem = "cannot be read";
            return false;
        }
        return PictureDecoder::Decode(pictureBytes.data(), pictureBytes.size(), picture, problem);
    };
    return ConvertScene(path, scene, importer.GetErrorString(), pictures);
}

ImportResult ImportModelBytes(const uint8_t* bytes, size_t size, const char* formatHint,
                              const std::string& fileName) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFileFromMemory(bytes, size, ReadFlags(), formatHint);
    // Reached only for pictures that are not embedded; ModelConverter decodes embedded ones
    // itself.
    PictureSource noFiles = [](const std::string&, Picture&, std::string& problem) {
        problem = "a model read from memory cannot refer to other files";
        return false;
    };
    return ConvertScene(fileName, scene, importer.GetErrorString(), noFiles);
}

}  // namespace Importer
