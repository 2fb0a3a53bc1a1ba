/*
 * Builds a miniature production from string constants: shader stubs from a table, and documents
 * assembled as JSON text around a few numbers. WriteAndEnter writes them all through Write into
 * the temporary folder and then changes the process's working folder, which the caller has to
 * change back. The nodes of a document refer to one another by id, so an id changed in one place
 * must be changed wherever a slot names it.
 */
#include "support/TestProduction.h"

#include <unistd.h>

#include <cstdlib>

#include <utility>

namespace TestProduction {

// Stubs that compile into a working post-processing chain, as small as the
// layout of the generated programs allows.
static const std::pair<const char*, const char*> Stubs[] = {
    {"uber", ":name \"uber\"\nSHADER {\n}\n"},
    {"material/solid/solidPass-vertex",
     ":name \"solidPass-vertex\"\n:input vec3 aPosition\n:global mat4 gTransformation\n"
     "SHADER {\n  gl_Position = gTransformation * vec4(aPosition, 1.0);\n}\n"},
    {"material/solid/solidPass-fragment",
     ":name \"solidPass-fragment\"\n:output vec4 GBufferTargetA\n"
     "SHADER {\n  GBufferTargetA = vec4(1.0);\n}\n"},
    {"material/solid/shadowPass-vertex",
     ":name \"shadowPass-vertex\"\n:input vec3 aPosition\n:global mat4 gSkylightTransformation\n"
     "SHADER {\n  gl_Position = gSkylightTransformation * vec4(aPosition, 1.0);\n}\n"},
    {"material/solid/shadowPass-fragment",
     ":name \"shadowPass-fragment\"\n:output vec4 GBufferTargetA\n"
     "SHADER {\n  GBufferTargetA = vec4(gl_FragCoord.z);\n}\n"},
    {"postprocess/fullscreen-vertex",
     ":name \"fullscreen-vertex\"\n:input vec3 aPosition\n:input vec2 aTexCoord\n"
     ":output vec2 texCoord\n"
     "SHADER {\n  texCoord = aTexCoord;\n  gl_Position = vec4(aPosition, 1.0);\n}\n"},
    {"postprocess/gaussianblur-horizontal-first",
     ":name \"blur-first\"\n:input vec2 texCoord\n:output vec4 color\n:global sampler2D gPPGauss\n"
     "SHADER {\n  color = texture(gPPGauss, texCoord);\n}\n"},
    {"postprocess/gaussianblur-horizontal",
     ":name \"blur-horizontal\"\n:input vec2 texCoord\n:output vec4 color\n"
     ":global sampler2D gPPGauss\nSHADER {\n  color = texture(gPPGauss, texCoord);\n}\n"},
    {"postprocess/gaussianblur-vertical",
     ":name \"blur-vertical\"\n:input vec2 texCoord\n:output vec4 color\n"
     ":global sampler2D gPPGauss\nSHADER {\n  color = texture(gPPGauss, texCoord);\n}\n"},
    {"postprocess/gaussianblur-blend",
     ":name \"blend\"\n:input vec2 texCoord\n:output vec4 color\n:global sampler2D gPPGauss\n"
     ":global sampler2DMS gGBufferSourceA\n"
     "SHADER {\n  color = texelFetch(gGBufferSourceA, ivec2(gl_FragCoord.xy), 0)"
     " + texture(gPPGauss, texCoord);\n}\n"},
};

// Node 1 leads to the movie (2) and the properties (3), and the movie to its clip (4). The clip
// has no scene slot, so nothing is drawn in it. std::to_string writes six decimals, so 240 becomes
// 240.000000, which is still a valid JSON number.
std::string MovieDocument(float beatsPerMinute, float lengthInBeats) {
    return R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"movie": 2, "properties": 3}},
  {"node": "Movie", "id": 2, "slots": {"clips": [4]}},
  {"node": "Properties", "id": 3, "slots": {"BPM": {"default": )" +
           std::to_string(beatsPerMinute) + R"(}}},
  {"node": "Clip", "id": 4, "slots": {"Start time": {"default": 0}, "Clip Length": {"default": )" +
           std::to_string(lengthInBeats) + R"(},
    "Clear color buffer": {"default": 1}, "Clear depth buffer": {"default": 1}}}
]})";
}

// Expects a depth of at least 1, since the scene names drawable 100 in any case. A depth of 3
// writes 102 without children, then 101 holding 102, then 100 holding 101. Ids from 100 up keep
// the chain clear of the fixed nodes 1 to 6.
std::string DrawableChainDocument(int depth, float beatsPerMinute, float lengthInBeats) {
    const int firstId = 100;
    std::string text = R"({"nodes": [
  {"node": "Document", "id": 1, "slots": {"movie": 2, "properties": 3}},
  {"node": "Movie", "id": 2, "slots": {"clips": [4]}},
  {"node": "Properties", "id": 3, "slots": {"BPM": {"default": )" +
                       std::to_string(beatsPerMinute) + R"(}}},
  {"node": "Clip", "id": 4, "slots": {"scene": 5, "Start time": {"default": 0}, "Clip Length": {"default": )" +
                       std::to_string(lengthInBeats) + R"(},
    "Clear color buffer": {"default": 1}, "Clear depth buffer": {"default": 1}}},
  {"node": "Scene", "id": 5, "slots": {"Drawables": [)" +
                       std::to_string(firstId) + R"(], "Camera": 6}},
  {"node": "Camera", "id": 6})";
    // Deepest first: each connection is then told to no drawable above it yet,
    // where the other order costs depth squared messages while loading.
    for (int level = depth - 1; level >= 0; --level) {
        const int id = firstId + level;
        // The comma comes first because the camera node always stands before the chain, so no
        // trailing comma can arise.
        text += ",\n  {\"node\": \"Drawable\", \"id\": " + std::to_string(id);
        // The deepest drawable has no next id to name and gets no slots.
        if (level + 1 < depth)
            text += ", \"slots\": {\"Children\": [" + std::to_string(id + 1) + "]}";
        text += "}";
    }
    return text + "\n]}";
}

void Write(const TempFolder& temp, const std::string& folder) {
    // A stub's name is its path below engine/main, so "uber" in folder "production" lands in
    // production/engine/main/uber.shader; TempFolder::Write makes the folders in between.
    for (const auto& stub : Stubs)
        temp.Write(folder + "/engine/main/" + stub.first + ".shader", stub.second);
    // At 240 beats per minute the 4 beats last one second, and the loading screen's single beat at
    // 135 lasts about 0.44 seconds, which keeps tests that play them short.
    temp.Write(folder + "/demo.vtr", MovieDocument(240.0f, 4.0f));
    temp.Write(folder + "/loading.vtr", MovieDocument(135.0f, 1.0f));
}

bool WriteAndEnter(const TempFolder& temp, std::string& previousFolder) {
    // Written first, because the folder has to exist before chdir can enter it.
    Write(temp, "production");
    // Given a null buffer, getcwd allocates one of the right size, which must be released with
    // free once the text has been copied.
    char* remembered = getcwd(nullptr, 0);
    if (!remembered) return false;
    // Set before chdir is tried, so a caller that gets false from a failed chdir still has a valid
    // folder to return to. If getcwd fails, previousFolder is left as it was, and
    // ProductionFolderTest takes an empty one to mean there is nothing to undo.
    previousFolder = remembered;
    free(remembered);
    return chdir((temp.path / "production").c_str()) == 0;
}

}  // namespace TestProduction
