#include <gtest/gtest.h>

#include "PngDecoder.h"
#include "support/TempFolder.h"
#include "export/PngFolderWriter.h"
#include "support/LogCapture.h"

namespace {

TEST(PngFolderWriter, NamesFramesWithSixDigitsAndMoreWhenNeeded) {
    EXPECT_EQ(PngFolderWriter::FileName(0), "frame_000000.png");
    EXPECT_EQ(PngFolderWriter::FileName(42), "frame_000042.png");
    EXPECT_EQ(PngFolderWriter::FileName(999999), "frame_999999.png");
    EXPECT_EQ(PngFolderWriter::FileName(1234567), "frame_1234567.png");
}

TEST(PngFolderWriter, MakesNestedFoldersAndWritesEachFrame) {
    TempFolder temp;
    std::string folder = (temp.path / "a" / "b").string();
    ASSERT_TRUE(PngFolderWriter::Prepare(folder));
    PngFolderWriter writer(folder);
    RgbImage image;
    image.widthPx = 1;
    image.heightPx = 1;
    image.pixels = {10, 20, 30};
    ASSERT_TRUE(writer.WriteFrame(7, image));
    EXPECT_TRUE(writer.Finish());
    RgbImage read;
    std::string failure;
    ASSERT_TRUE(PngDecoder::ReadFile(folder + "/frame_000007.png", read, failure)) << failure;
    EXPECT_EQ(read.pixels, image.pixels);
}

TEST(PngFolderWriter, AFileInTheWayIsReported) {
    TempFolder temp;
    temp.Write("taken", "not a folder");
    LogCapture log;
    EXPECT_FALSE(PngFolderWriter::Prepare((temp.path / "taken").string()));
    EXPECT_TRUE(log.Contains("Cannot make the output folder"));
    EXPECT_FALSE(PngFolderWriter::Prepare((temp.path / "taken" / "below").string()));
    EXPECT_EQ(log.CountAt(Error), 2u);
}

TEST(PngFolderWriter, AnExistingFolderIsKept) {
    TempFolder temp;
    temp.Write("frames/notes.txt", "kept");
    EXPECT_TRUE(PngFolderWriter::Prepare((temp.path / "frames").string()));
    EXPECT_EQ(TempFolder::Read(temp.path / "frames" / "notes.txt"), "kept");
}

}  // namespace
