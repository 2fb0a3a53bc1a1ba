// The production's documents: they are what the generator makes today, they
// load without a message, every pass in them links, and the demo keeps the
// promises the production makes (its length, its scenes and tracks, every
// node class of the format).
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <set>

#include "ProductionTest.h"
#include "support/TempFolder.h"
#include "graph/Document.h"
#include "graph/PropertiesNode.h"
#include "scene/ClipNode.h"
#include "scene/MovieNode.h"
#include "shaders/Pass.h"
#include "shaders/SolidMaterial.h"
#include "support/ChildProcess.h"
#include "support/LogCapture.h"

namespace {

using ProductionDocumentsTest = ProductionTest;

// Each name is looked up both in the generator's scratch folder and in the production folder, so
// one entry serves the generated and the committed copy.
const char* const DocumentFiles[] = {"demo.vtr", "loading.vtr"};

std::vector<Node*> NodesOf(Document* document) {
    std::vector<Node*> nodes;
    CollectNodes(document, CollectMode::Inputs, nodes);
    return nodes;
}

// Runs the generator into a scratch folder and compares its files with the committed ones as whole
// texts, so a changed space is enough to fail. The comparison sits inside EXPECT_TRUE rather than
// EXPECT_EQ, which keeps a mismatch from printing two whole documents.
TEST_F(ProductionDocumentsTest, CommittedDocumentsAreWhatTheGeneratorMakes) {
    TempFolder scratch;
    ASSERT_FALSE(scratch.path.empty());
    std::string output;
    ChildResult result = RunChild(
        "python3",
        {std::string(CADENCE_SOURCE_DIR) + "/tools/make_documents.py", scratch.path.string()},
        scratch.path.string(), {}, (scratch.path / "generator.log").string(), 120, output);
    // Fatal, since without a clean exit there are no files worth comparing; the child's output
    // becomes the failure message.
    ASSERT_TRUE(result.exited && result.exitStatus == 0) << output;
    for (const char* file : DocumentFiles) {
        std::string generated = TempFolder::Read(scratch.path / file);
        // Two empty texts would compare equal below, so the generated one must have content of its
        // own.
        EXPECT_FALSE(generated.empty()) << file;
        EXPECT_TRUE(generated == TempFolder::Read(Folder() + file))
            << file << " is out of date: run tools/make_documents.py";
    }
}

TEST_F(ProductionDocumentsTest, DocumentsLoadWithoutAMessage) {
    for (const char* file : DocumentFiles) {
        LogCapture log;
        Document* document = LoadedDocument(file);
        ASSERT_NE(document, nullptr) << file;
        EXPECT_EQ(LoggedProblems(log), "") << file;
        EXPECT_NE(document->movie.Source(), nullptr) << file;
        // The static_cast checks no class, and a null source stays null, so the assertion below
        // catches only a missing Properties node.
        auto* properties = static_cast<PropertiesNode*>(document->properties.Source());
        ASSERT_NE(properties, nullptr) << file;
        // 120 is exactly representable as a float, so plain equality is enough here.
        EXPECT_EQ(properties->bpm.Value(), 120.0f) << file;
    }
}

// Every program the production draws with: the documents' own passes and the
// embedded passes of their solid materials.
TEST_F(ProductionDocumentsTest, EveryPassLinks) {
    for (const char* file : DocumentFiles) {
        Document* document = LoadedDocument(file);
        ASSERT_NE(document, nullptr) << file;
        int linked = 0;
        for (Node* node : NodesOf(document)) {
            Pass* pass = dynamic_cast<Pass*>(node);
            // A solid material holds its pass as a member, so that member replaces whatever the
            // first cast gave. A node that is neither kind leaves the pointer null and is skipped.
            if (auto* solid = dynamic_cast<SolidMaterial*>(node)) pass = &solid->pass;
            if (!pass) continue;
            // A fresh capture for each pass ties the messages to the node named in the failure.
            LogCapture log;
            pass->Evaluate();
            EXPECT_TRUE(pass->HasProgram()) << file << ": " << node->GetName() << "\n"
                                            << LoggedProblems(log);
            EXPECT_EQ(LoggedProblems(log), "") << file << ": " << node->GetName();
            ++linked;
        }
        // Without this, a document in which no pass was found would go through the loop and
        // succeed.
        EXPECT_GT(linked, 0) << file;
    }
}

TEST_F(ProductionDocumentsTest, DemoLastsBetweenOneAndTwoMinutesOfMusic) {
    Document* document = LoadedDocument("demo.vtr");
    ASSERT_NE(document, nullptr);
    auto* movie = static_cast<MovieNode*>(document->movie.Source());
    auto* properties = static_cast<PropertiesNode*>(document->properties.Source());
    ASSERT_TRUE(movie && properties);
    // The length is in beats: at 120 beats per minute, 120 beats last 120 * 60 / 120 = 60 seconds,
    // so the limits below allow 120 to 240 beats.
    float seconds = movie->GetLength() * 60.0f / properties->bpm.Value();
    EXPECT_GE(seconds, 60.0f);
    EXPECT_LE(seconds, 120.0f);
}

// At least three scenes on at least two tracks, clips starting on whole beats,
// and one clip that hands the tracks below it to its shaders.
TEST_F(ProductionDocumentsTest, DemoTimelineSpreadsScenesOverTracks) {
    Document* document = LoadedDocument("demo.vtr");
    ASSERT_NE(document, nullptr);
    auto* movie = static_cast<MovieNode*>(document->movie.Source());
    ASSERT_NE(movie, nullptr);
    // Sets count distinct values: two clips that show the same scene, or lie on the same track,
    // add one entry.
    std::set<Node*> scenes;
    std::set<int> tracks;
    bool copies = false;
    for (Node* node : movie->clips.Sources()) {
        auto* clip = static_cast<ClipNode*>(node);
        scenes.insert(clip->scene.Source());
        tracks.insert(clip->TrackIndex(MovieNode::TrackCount));
        float start = clip->startTime.Value();
        // The cast to int drops the fraction, so a start of 16.5 is compared with 16 and fails,
        // while 16 equals itself.
        EXPECT_EQ(start, static_cast<float>(static_cast<int>(start))) << clip->GetName();
        // The switch is stored as a float, and 0.5 or more counts as on.
        copies = copies || clip->copyToSecondaryBuffer.Value() >= 0.5f;
    }
    // A clip with no scene connected has put a null in the set, which must not count as one of the
    // three scenes.
    scenes.erase(nullptr);
    EXPECT_GE(scenes.size(), 3u);
    EXPECT_GE(tracks.size(), 2u);
    EXPECT_TRUE(copies);
}

// The demo doubles as a test of the document format: it names every node
// class, and one spline carries all five components.
TEST_F(ProductionDocumentsTest, DemoUsesEveryNodeClassAndSplineComponent) {
    // Compared for equality with the classes found, so the test fails both when the demo lacks a
    // listed class and when it uses one that is not listed here.
    static const std::set<std::string> classes = {
        "Document", "Graph",        "Properties",     "Movie",       "Clip",           "Scene",
        "Drawable", "Static Mesh",  "Camera",         "Material",    "Solid Material", "Pass",
        "Stub",     "Float Spline", "Floats To Vec3", "Global Time", "Scene Time",     "Float",
        "Vec3",     "Vec4",         "String",         "Texture"};
    static const char* const components[] = {"base", "noise", "beat_spike_frequency",
                                             "beat_spike_intensity", "beat_quantizer"};
    // Reads the JSON itself rather than the loaded graph, so what counts is the class names and
    // members as they are written in the file.
    std::string text = TempFolder::Read(Folder() + "demo.vtr");
    rapidjson::Document json;
    json.Parse(text.c_str());
    ASSERT_FALSE(json.HasParseError());
    std::set<std::string> used, textureTypes;
    bool fullSpline = false, indexedMesh = false, plainMesh = false;
    for (const auto& element : json["nodes"].GetArray()) {
        std::string nodeClass = element["node"].GetString();
        used.insert(nodeClass);
        if (nodeClass == "Texture") textureTypes.insert(element["type"].GetString());
        if (nodeClass == "Static Mesh")
            (element.HasMember("indices") ? indexedMesh : plainMesh) = true;
        // Starts true only for a Float Spline and stays true only while each component is present.
        // One spline has to carry all five: three on one and two on another leave fullSpline
        // false.
        bool all = nodeClass == "Float Spline";
        for (const char* component : components) all = all && element.HasMember(component);
        fullSpline = fullSpline || all;
    }
    EXPECT_EQ(used, classes);
    EXPECT_TRUE(fullSpline);
    EXPECT_TRUE(indexedMesh && plainMesh);
    EXPECT_EQ(textureTypes.count("RGBA8"), 1u);
    // With RGBA8 known to be present, a size of two leaves room for exactly one other type, and a
    // third would fail.
    EXPECT_EQ(textureTypes.size(), 2u) << "one 8-bit and one floating-point texture";
}

}  // namespace
