/*
 * Merges imported files into a document's text in memory and writes the document once, at the end.
 * RunImportCommand starts the engine with the document's own stubs, has ReadCleanDocument fetch
 * the text, then imports and merges one file after another, each merge starting from the text the
 * last one produced. The final text is loaded again into nodes, and these are what is saved. A
 * failure at any step before the save returns 1 with the file on disk untouched.
 */
#include "commands/ImportCommand.h"

#include <cstdio>
#include <limits>
#include <memory>

#include "app/NumberArguments.h"
#include "commands/LogTally.h"
#include "commands/OffscreenEngine.h"
#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "import/FragmentMerge.h"
#include "import/Importer.h"
#include "system/System.h"

namespace {

struct ImportOptions {
    std::vector<std::string> files;
    std::string document = "demo.vtr";
    // 0 stands for no scene; Parse accepts ids from 1 up, so it cannot come from the command line.
    int32_t scene = 0;
};

// 0 when parsed; 2 after printing the problem.
int Parse(const std::vector<std::string>& arguments, ImportOptions& options) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--document" || argument == "--scene") {
            if (i + 1 >= arguments.size()) {
                std::fprintf(stderr, "cadence import: %s needs a value\n%s", argument.c_str(),
                             ImportUsage().c_str());
                return 2;
            }
            // Takes the next argument whatever it looks like, so "--document --scene" names a
            // document "--scene". A repeated option overrides the earlier one.
            const std::string& value = arguments[++i];
            if (argument == "--document") {
                options.document = value;
            } else if (!ParseWholeArgument(value, 1, std::numeric_limits<int32_t>::max(),
                                           options.scene)) {
                std::fprintf(stderr, "cadence import: --scene takes a node id, not %s\n%s",
                             value.c_str(), ImportUsage().c_str());
                return 2;
            }
        } else if (argument.size() > 1 && argument[0] == '-') {
            std::fprintf(stderr, "cadence import: unknown option %s\n%s", argument.c_str(),
                         ImportUsage().c_str());
            return 2;
        } else {
            options.files.push_back(argument);
        }
    }
    if (options.files.empty()) {
        std::fprintf(stderr, "cadence import: no FILE to import\n%s", ImportUsage().c_str());
        return 2;
    }
    return 0;
}

std::string StubFolderOf(const std::string& document) {
    // The slash is kept in the folder part: "a/demo.vtr" gives "a/engine/main/", and a name
    // without a slash gives "engine/main/".
    const size_t slash = document.rfind('/');
    return (slash == std::string::npos ? "" : document.substr(0, slash + 1)) + "engine/main/";
}

// The document's text, once it is known to load without an Error (saving
// what did load of a broken one would drop the rest).
bool ReadCleanDocument(const std::string& path, std::string& text) {
    size_t length = 0;
    std::unique_ptr<char[]> bytes = System::ReadFile(System::ToWide(path), &length);
    if (!bytes) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return false;
    }
    text.assign(bytes.get(), length);
    // These nodes serve only to learn whether the document loads; the caller goes on with the
    // text, which is what MergeFragment takes.
    std::vector<DocumentNode> nodes;
    LogTally tally(true);
    Document* document = LoadDocumentNodes(text.c_str(), nodes, path.c_str());
    FreeDocumentNodes(nodes);
    if (!document || tally.errors > 0) {
        std::fprintf(stderr, "%s: left as it is: it does not load cleanly\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::string ImportUsage() {
    return "Usage: cadence import FILE... [--document DEMO_VTR] [--scene ID]\n"
           "Adds the meshes, materials and textures of each FILE to a document: models\n"
           "that Assimp reads (glTF 2.0 .gltf/.glb, OBJ, FBX, PLY, STL...) and pictures\n"
           "(PNG, JPEG). Each model becomes one drawable named after its file, holding\n"
           "the file's node hierarchy. The document is rewritten canonically; a FILE\n"
           "that is refused leaves it unchanged (exit 1, with the file and the reason).\n"
           "  --document DEMO_VTR  the document to add to (default: demo.vtr)\n"
           "  --scene ID           add each model's drawable to the \"Scene\" of id ID\n"
           "Example:\n"
           "  cadence import chair.glb wood.jpg --scene 12\n";
}

int RunImportCommand(const std::vector<std::string>& arguments) {
    ImportOptions options;
    if (int status = Parse(arguments, options)) return status;

    OffscreenEngine engine;
    {
        // This tally covers the start alone; the loads before and after the merging each have
        // their own, so their error counts stay apart.
        LogTally tally(true);
        if (!engine.Start(StubFolderOf(options.document))) return 1;
    }
    std::string text;
    if (!ReadCleanDocument(options.document, text)) return 1;

    // The report lines wait here until the document is saved, so no file is announced as imported
    // when a later one is refused.
    std::vector<std::string> added;
    for (const std::string& file : options.files) {
        const ImportResult imported = Importer::ImportFile("", file);
        if (!imported.imported) {
            std::fprintf(stderr, "%s\n", imported.refusal.c_str());
            std::fprintf(stderr, "%s: left as it is: nothing was imported\n",
                         options.document.c_str());
            return 1;
        }
        // Merging into the text that already holds the earlier files lets several imports end up
        // in one document.
        FragmentMergeResult merged =
            MergeFragment(text, imported.fragment, imported.group, options.scene);
        if (!merged.merged) {
            std::fprintf(stderr, "%s: %s\n%s: left as it is: nothing was imported\n", file.c_str(),
                         merged.problem.c_str(), options.document.c_str());
            return 1;
        }
        // Tested after each merge, so the message names the file that took the document over the
        // limit. A text of exactly MaxDocumentBytes still passes.
        if (merged.text.size() > MaxDocumentBytes) {
            std::fprintf(stderr,
                         "%s: the document would grow to %zu bytes, more than the %zu a "
                         "document may have\n%s: left as it is: nothing was imported\n",
                         file.c_str(), merged.text.size(), MaxDocumentBytes,
                         options.document.c_str());
            return 1;
        }
        text = std::move(merged.text);
        // front() and back() need a successful merge to return at least one id. A line can read
        // "chair.glb: 5 nodes, ids 40 to 44; drawable 44 added to scene 12".
        std::string line = file + ": " + std::to_string(imported.nodeCount) + " nodes, ids " +
                           std::to_string(merged.ids.front()) + " to " +
                           std::to_string(merged.ids.back());
        // A group of 0 means the file brought no drawable, and then the scene is not mentioned
        // either, even if one was given.
        if (merged.group != 0) line += "; drawable " + std::to_string(merged.group);
        if (merged.group != 0 && options.scene != 0)
            line += " added to scene " + std::to_string(options.scene);
        added.push_back(line);
    }

    // Loading the merged text gives SaveDocumentFile its nodes and also shows whether the result
    // still loads without errors, before anything is overwritten.
    std::vector<DocumentNode> nodes;
    int errors = 0;
    {
        LogTally tally(true);
        LoadDocumentNodes(text.c_str(), nodes, options.document.c_str());
        errors = tally.errors;
    }
    std::string error;
    // The && keeps a document with load errors from being written. In that case error stays empty,
    // which is why the message below chooses its reason by the error count.
    const bool saved = errors == 0 && SaveDocumentFile(options.document, nodes, error);
    // Comes after the save, which reads the nodes, and before the return on failure, so both
    // outcomes release them.
    FreeDocumentNodes(nodes);
    if (!saved) {
        std::fprintf(stderr, "%s: left as it is: %s\n", options.document.c_str(),
                     errors > 0 ? "the merged document does not load cleanly" : error.c_str());
        return 1;
    }
    for (const std::string& line : added) std::printf("Imported %s\n", line.c_str());
    return 0;
}
