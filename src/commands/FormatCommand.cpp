/*
 * Loads each document into nodes, saves those to text and compares the result with the file's
 * bytes to decide whether it is canonical. RunFormatCommand reads the options and keeps an engine
 * running for the stub folder of the current file; FormatFile needs that engine, and turns one
 * file into an Outcome. The outcomes add up to a single exit status.
 */
#include "commands/FormatCommand.h"

#include <cstdio>
#include <memory>

#include "commands/LogTally.h"
#include "commands/OffscreenEngine.h"
#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "system/System.h"

namespace {

const char* const Usage = "Usage: cadence format [--check] FILE...\n";

// The stub folder of the production a document belongs to: "engine/main/"
// beside it. Its solid materials and stubs take their slots from there.
std::string StubFolderOf(const std::string& file) {
    // "shows/a/demo.vtr" gives "shows/a/engine/main/", and a bare "demo.vtr" gives "engine/main/",
    // relative to the working folder.
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    return folder + "engine/main/";
}

enum class Outcome { Canonical, Rewritten, NotCanonical, Failed };

Outcome FormatFile(const std::string& file, bool checkOnly) {
    size_t length = 0;
    std::unique_ptr<char[]> text = System::ReadFile(System::ToWide(file), &length);
    if (!text) {
        std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
        return Outcome::Failed;
    }
    std::vector<DocumentNode> nodes;
    int loadErrors = 0;
    Document* document = nullptr;
    {
        // A tally of its own for each file keeps the errors of one from blocking the next; the
        // count is copied out because the tally ends with this block.
        LogTally tally(true);
        document = LoadDocumentNodes(text.get(), nodes, file.c_str());
        loadErrors = tally.errors;
    }
    Outcome outcome = Outcome::Failed;
    if (!document) {
        std::fprintf(stderr, "%s: left as it is: it holds no document that loads\n", file.c_str());
    } else if (loadErrors > 0) {
        std::fprintf(stderr, "%s: left as it is: it loads with %d error%s\n", file.c_str(),
                     loadErrors, loadErrors == 1 ? "" : "s");
    } else {
        const std::string canonical = SaveDocument(nodes);
        std::string error;
        // Canonical means equal byte for byte, so a difference in white space alone is enough to
        // rewrite the file.
        if (canonical.size() == length && canonical.compare(0, length, text.get(), length) == 0) {
            outcome = Outcome::Canonical;
        } else if (checkOnly) {
            std::printf("%s: not canonical\n", file.c_str());
            outcome = Outcome::NotCanonical;
        } else if (!SaveDocumentFile(file, nodes, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
        } else {
            std::printf("%s: formatted\n", file.c_str());
            outcome = Outcome::Rewritten;
        }
    }
    // Every path after loading comes through here, and the nodes must last until SaveDocumentFile
    // has used them.
    FreeDocumentNodes(nodes);
    return outcome;
}

}  // namespace

int RunFormatCommand(const std::vector<std::string>& arguments) {
    bool checkOnly = false;
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (argument == "--check") {
            checkOnly = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "cadence format: unknown option %s\n%s", argument.c_str(), Usage);
            return 2;
        } else {
            files.push_back(argument);
        }
    }
    if (files.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }

    int status = 0;
    std::unique_ptr<OffscreenEngine> engine;
    std::string engineStubs;
    for (const std::string& file : files) {
        // Documents of another production take their classes' slots from its stubs.
        if (!engine || StubFolderOf(file) != engineStubs) {
            // Ends the old engine before the next is constructed; assigning alone would have both
            // alive for a moment. Files of one folder given in a row share an engine.
            engine.reset();
            engine = std::make_unique<OffscreenEngine>();
            engineStubs = StubFolderOf(file);
            LogTally tally(true);
            if (!engine->Start(engineStubs)) return 1;
        }
        const Outcome outcome = FormatFile(file, checkOnly);
        // A bad file sets the status but does not stop the loop, so the remaining files are still
        // handled.
        if (outcome == Outcome::NotCanonical || outcome == Outcome::Failed) status = 1;
    }
    return status;
}
