// Every document the project has survives a save: the bundled production's two
// documents, the test productions and every kept input of the document fuzz
// targets load, save, load again into the same graph, and saving that again
// gives the same text. The bundled documents are already in that text.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProductionTest.h"
#include "document/GraphDescription.h"
#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"
#include "support/TestProduction.h"

namespace fs = std::filesystem;

namespace {

using ProductionRoundTripTest = ProductionTest;

struct NamedText {
    std::string name;
    std::string text;
};

std::vector<NamedText> DocumentsOfTheProject(const std::string& productionFolder) {
    std::vector<NamedText> documents;
    for (const char* file : {"demo.vtr", "loading.vtr"})
        documents.push_back({file, TempFolder::Read(productionFolder + file)});
    documents.push_back({"test movie", TestProduction::MovieDocument(120, 8)});
    documents.push_back({"test drawable chain", TestProduction::DrawableChainDocument(5, 120, 8)});
    for (const char* kind : {"seeds", "regressions"}) {
        for (const char* target : {"document", "document_gl", "player"}) {
            const fs::path folder = fs::path(CADENCE_SOURCE_DIR) / "fuzz" / kind / target;
            if (!fs::is_directory(folder)) continue;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder))
                if (entry.is_regular_file())
                    documents.push_back({entry.path().string(), TempFolder::Read(entry.path())});
        }
    }
    return documents;
}

// The nodes text loads into; they stay, as the player's do.
std::vector<DocumentNode> Load(const std::string& text) {
    std::vector<DocumentNode> nodes;
    LoadDocumentNodes(text.c_str(), nodes);
    return nodes;
}

TEST_F(ProductionRoundTripTest, EveryDocumentLoadsBackIntoTheSameGraph) {
    LogCapture log;  // the fuzz inputs are full of refused elements
    size_t documentsThatLoad = 0;
    for (const NamedText& document : DocumentsOfTheProject(Folder())) {
        SCOPED_TRACE(document.name);
        const std::vector<DocumentNode> first = Load(document.text);
        if (first.empty()) continue;
        ++documentsThatLoad;
        const std::string saved = SaveDocument(first);
        const std::vector<DocumentNode> again = Load(saved);
        EXPECT_EQ(DescribeGraph(again), DescribeGraph(first));
        EXPECT_EQ(SaveDocument(again), saved);
    }
    EXPECT_GE(documentsThatLoad, 4u);
}

// What "cadence format --check" asks of them, in process: the generator writes
// exactly what the writer would.
TEST_F(ProductionRoundTripTest, BundledDocumentsAreCanonical) {
    for (const char* file : {"demo.vtr", "loading.vtr"}) {
        LogCapture log;
        const std::string text = TempFolder::Read(Folder() + file);
        const std::string saved = SaveDocument(Load(text));
        EXPECT_EQ(LoggedProblems(log), "") << file;
        EXPECT_TRUE(saved == text) << file << " is not canonical: run tools/make_documents.py";
    }
}

}  // namespace
