/*
 * Checks a production by starting an off-screen engine in its folder and letting each step log
 * what it finds. The steps return nothing: one LogTally, alive for the whole run, counts the
 * logged errors and warnings, and the exit status comes from its error count. Library stubs are
 * analysed first, then the loading document and the main one are loaded and evaluated, and only
 * then are passes without a program reported and the music tried.
 */
#include "commands/CheckCommand.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/ProductionFiles.h"
#include "app/ShaderFolder.h"
#include "app/ProductionSession.h"
#include "commands/LogTally.h"
#include "commands/OffscreenEngine.h"
#include "document/LoadDocument.h"
#include "export/MusicCheck.h"
#include "graph/Document.h"
#include "graph/PropertiesNode.h"
#include "scene/MovieNode.h"
#include "render/EngineServices.h"
#include "shaders/EngineStubs.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"
#include "system/Logger.h"
#include "system/System.h"

namespace {

// Analyses every stub of the library, each under its file's name, since the
// analyser's messages give the line only.
void AnalyseLibraryStubs(LogTally& tally) {
    std::vector<std::string> keys;
    WalkShaderFolder(System::ToWide(ProductionFiles::ShaderFolder),
                     [&keys](const std::string& key, const std::string&) { keys.push_back(key); });
    for (const std::string& key : keys) {
        tally.context = std::string(ProductionFiles::ShaderFolder) + key + ".shader";
        if (StubNode* stub = EngineServices::stubLibrary->Get(key)) stub->Evaluate();
    }
    // Left set, the context would tie later messages to the last stub of the library.
    tally.context.clear();
}

void RequiredStubsPresent() {
    for (int index = 0; index < EngineStubs::RequiredCount; ++index)
        if (!EngineServices::stubLibrary->Contains(EngineStubs::Required[index]))
            LOG_ERROR("Required shader stub missing: %s%s.shader", ProductionFiles::ShaderFolder,
                      EngineStubs::Required[index]);
}

// Loads file as the player does and builds everything it reaches: its stubs
// analyse while it loads, its passes build and link their programs now.
void CheckDocument(const char* file, bool required, LogTally& tally) {
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(file));
    // A missing loading document is only a warning, but one that is there must hold a document and
    // a movie just as the main one must. Properties are demanded of the main document alone.
    if (!text) {
        if (required) LOG_ERROR("Cannot play: %s is missing or unreadable", file);
        else LOG_WARNING("No loading screen: %s is missing or unreadable", file);
        return;
    }
    tally.context = file;
    Document* document = LoadDocument(text.get(), nullptr, file);
    tally.context.clear();
    if (!document) {
        LOG_ERROR("Cannot play: %s holds no document", file);
        return;
    }
    std::vector<Node*> nodes;
    CollectNodes(document, CollectMode::Inputs, nodes);
    for (Node* node : nodes) node->Evaluate();
    if (!document->movie.Get()) LOG_ERROR("Cannot play: %s has no movie", file);
    if (required && !document->properties.Get())
        LOG_ERROR("Cannot play: %s has no properties", file);
}

void CheckMusic() {
    std::string reason;
    // Testing access first tells a missing file from one that does not decode. Both are warnings,
    // so the music alone never fails the check.
    if (access(ProductionFiles::Music, R_OK) != 0)
        LOG_WARNING("No %s: the production would play silent", ProductionFiles::Music);
    else if (!MusicCheck::Decodes(ProductionFiles::Music, reason))
        LOG_WARNING("Cannot decode %s: %s", ProductionFiles::Music, reason.c_str());
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& arguments) {
    // The rfind from position 0 matches only a leading "-", so a folder whose name starts with one
    // has to be given as "./-name".
    if (arguments.size() > 1 || (arguments.size() == 1 && arguments[0].rfind("-", 0) == 0)) {
        std::fputs("Usage: cadence check [FOLDER]\n", stderr);
        return 2;
    }
    // No later step is handed the folder, so the working folder must be the production's before
    // the engine starts.
    if (arguments.size() == 1 && chdir(arguments[0].c_str()) != 0) {
        std::fprintf(stderr, "Cannot check %s: %s\n", arguments[0].c_str(), std::strerror(errno));
        return 1;
    }

    // Declared outside the engine's block so that it counts from before the engine starts until
    // after it is destroyed, and the summary is printed from final numbers.
    LogTally tally(true);
    {
        OffscreenEngine engine;
        if (engine.Start(ProductionFiles::ShaderFolder)) {
            AnalyseLibraryStubs(tally);
            RequiredStubsPresent();
            CheckDocument(ProductionFiles::LoadingDocument, false, tally);
            CheckDocument(ProductionFiles::Document, true, tally);
            // Has to follow both documents, since evaluating their nodes is what builds the
            // programs.
            ProductionSession::ReportPassesWithoutProgram();
            CheckMusic();
        }
    }
    std::printf("%s: %d error%s, %d warning%s\n", tally.errors ? "Check failed" : "Check passed",
                tally.errors, tally.errors == 1 ? "" : "s", tally.warnings,
                tally.warnings == 1 ? "" : "s");
    return tally.errors ? 1 : 0;
}
