/*
 * Loads one document with an off-screen engine and prints what it holds to stdout. RunInfoCommand
 * starts the engine with the stubs beside the document, then loads the nodes and hands them, or
 * the document among them, to the three print functions in the order of the report. Those
 * functions read the nodes without changing them. Problems found on the way go to stderr, apart
 * from the summary.
 */
#include "commands/InfoCommand.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <typeinfo>

#include "app/ProductionFiles.h"
#include "commands/LogTally.h"
#include "commands/OffscreenEngine.h"
#include "document/LoadDocument.h"
#include "graph/Document.h"
#include "graph/NodeClass.h"
#include "graph/PropertiesNode.h"
#include "render/GpuMesh.h"
#include "render/GpuTexture.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "scene/SceneNode.h"
#include "scene/StaticMeshNode.h"
#include "shaders/StubMetadata.h"
#include "shaders/StubNode.h"
#include "system/System.h"

namespace {

// The stubs are looked for beside the document: "show/demo.vtr" gives "show/engine/main/", and a
// bare "demo.vtr" gives "engine/main/" in the working folder.
std::string StubFolderOf(const std::string& file) {
    const size_t slash = file.rfind('/');
    return (slash == std::string::npos ? "" : file.substr(0, slash + 1)) + "engine/main/";
}

void PrintClasses(const std::vector<DocumentNode>& nodes) {
    std::map<std::string, int> byClass;
    for (const DocumentNode& entry : nodes) {
        // typeid on the dereferenced pointer gives the node's actual class, not its base. Types
        // the registry does not know are counted together under "?", and the map puts the names in
        // sorted order.
        NodeClass* nodeClass = NodeClassRegistry::Instance().FindByType(typeid(*entry.node));
        ++byClass[nodeClass ? nodeClass->DisplayName() : "?"];
    }
    std::printf("%zu nodes:\n", nodes.size());
    for (const auto& [name, count] : byClass) std::printf("  %-16s %d\n", name.c_str(), count);
}

void PrintMovie(Document& document) {
    PropertiesNode* properties = document.properties.Get();
    const float bpm = properties ? properties->bpm.Value() : PropertiesNode::DefaultBPM;
    MovieNode* movie = document.movie.Get();
    if (!movie) {
        std::printf("No movie; %g BPM\n", bpm);
        return;
    }
    const float length = movie->GetLength();
    // Beats become seconds through the tempo: 64 beats at 120 BPM are 64 * 60 / 120 = 32.00 s.
    std::printf("Movie: %g beats, %.2f s at %g BPM\n", length, length * 60.0f / bpm, bpm);
    std::vector<ClipNode*> clips;
    for (size_t i = 0; i < movie->clips.Count(); ++i)
        if (ClipNode* clip = movie->clips.GetAt(i)) clips.push_back(clip);
    // Orders by track, then by start time. The sort is stable, so clips that tie on both stay in
    // the movie's own order.
    std::stable_sort(clips.begin(), clips.end(), [](ClipNode* a, ClipNode* b) {
        return a->track.Value() < b->track.Value() || (a->track.Value() == b->track.Value() &&
                                                       a->startTime.Value() < b->startTime.Value());
    });
    std::printf("  %-6s %8s %8s %8s  %s\n", "track", "start", "length", "end", "scene");
    for (ClipNode* clip : clips) {
        const float start = clip->startTime.Value(), clipLength = clip->clipLength.Value();
        SceneNode* scene = clip->scene.Get();
        std::printf("  %-6g %8g %8g %8g  %s\n", clip->track.Value(), start, clipLength,
                    start + clipLength, scene ? scene->GetName().c_str() : "(none)");
    }
}

void PrintStubsAndData(const std::vector<DocumentNode>& nodes) {
    std::string stubs;
    size_t meshes = 0, meshBytes = 0, textures = 0, textureBytes = 0;
    for (const DocumentNode& entry : nodes) {
        // Exact types are compared, so each static_cast below matches the node's real class, and a
        // class derived from one of these would not be counted. A mesh or texture without data
        // still counts, with no bytes.
        const std::type_info& type = typeid(*entry.node);
        if (type == typeid(StubNode)) {
            const StubMetadata* metadata = static_cast<StubNode*>(entry.node)->GetMetadata();
            stubs += (stubs.empty() ? "" : ", ") + (metadata ? metadata->name : "(no name)");
        } else if (type == typeid(StaticMeshNode)) {
            ++meshes;
            if (const GpuMesh* mesh = static_cast<StaticMeshNode*>(entry.node)->GetMesh())
                meshBytes += mesh->vertexData.size() + mesh->indexData.size() * sizeof(uint32_t);
        } else if (type == typeid(StaticValueNode<TextureType>)) {
            ++textures;
            if (const GpuTexture* texture =
                    static_cast<StaticValueNode<TextureType>*>(entry.node)->value)
                textureBytes += texture->data.size();
        }
    }
    std::printf("Stubs: %s\n", stubs.empty() ? "none" : stubs.c_str());
    std::printf("Meshes: %zu, %zu bytes; textures: %zu, %zu bytes\n", meshes, meshBytes, textures,
                textureBytes);
}

}  // namespace

int RunInfoCommand(const std::vector<std::string>& arguments) {
    if (arguments.size() > 1 || (arguments.size() == 1 && arguments[0].rfind("-", 0) == 0)) {
        std::fputs("Usage: cadence info [FILE]\n", stderr);
        return 2;
    }
    const std::string file = arguments.empty() ? ProductionFiles::Document : arguments[0];
    // Made before the engine so that it hears the start and the load, and destroyed after it, so
    // it hears the teardown too. Its counts are not read here: a document that loads with logged
    // errors is still summarised and gives 0.
    LogTally tally(true);
    OffscreenEngine engine;
    if (!engine.Start(StubFolderOf(file))) return 1;
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(file));
    std::vector<DocumentNode> nodes;
    Document* document = text ? LoadDocumentNodes(text.get(), nodes, file.c_str()) : nullptr;
    if (!document) {
        std::fprintf(stderr, "%s: holds no document that loads\n", file.c_str());
        return 1;
    }
    std::printf("%s: ", file.c_str());
    PrintClasses(nodes);
    PrintMovie(*document);
    PrintStubsAndData(nodes);
    return 0;
}
