// A document and its saved form are one production: the exporter renders the
// same bytes from the bundled production written compactly, as another tool
// would write it, and from what "cadence format" made of that text.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <string>

#include "ExportProgram.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The same JSON without any whitespace, members in the order they stand.
std::string Compact(const std::string& text) {
    rapidjson::Document json;
    json.Parse(text.c_str());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    json.Accept(writer);
    return buffer.GetString();
}

TEST(SavedDocumentFrames, AreTheFramesOfTheDocumentItWasSavedFrom) {
    TempFolder temp;
    ASSERT_FALSE(temp.path.empty());
    const fs::path written = temp.path / "written", saved = temp.path / "saved";
    fs::copy(ExportProgram::ProductionFolder(), written, fs::copy_options::recursive);
    for (const char* file : {"demo.vtr", "loading.vtr"})
        temp.Write(fs::path("written") / file, Compact(TempFolder::Read(written / file)));
    fs::copy(written, saved, fs::copy_options::recursive);

    std::string output;
    ChildResult formatted =
        RunChild(std::string(CADENCE_BINARY_DIR) + "/bin/cadence",
                 {"format", "demo.vtr", "loading.vtr"}, saved.string(),
                 {{"DISPLAY", std::nullopt}, {"ASAN_OPTIONS", std::string("detect_leaks=0")}},
                 (temp.path / "format.log").string(), 120, output);
    ASSERT_TRUE(formatted.exited && formatted.exitStatus == 0) << output;
    ASSERT_NE(TempFolder::Read(saved / "demo.vtr"), TempFolder::Read(written / "demo.vtr"));

    for (const char* beat : {"20", "76", "118"}) {
        SCOPED_TRACE(beat);
        std::string frames[2];
        int index = 0;
        for (const fs::path& folder : {written, saved}) {
            const std::string png = (temp.path / (std::to_string(index) + ".png")).string();
            ExportRun run =
                ExportProgram::Export({"--size", "160x90", "--beat", beat, png}, folder.string());
            EXPECT_EQ(run.result.exitStatus, 0) << run.log;
            frames[index++] = TempFolder::Read(png);
        }
        EXPECT_FALSE(frames[0].empty());
        EXPECT_TRUE(frames[0] == frames[1]) << "the saved document renders another frame";
    }
}

}  // namespace
