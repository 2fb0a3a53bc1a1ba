/*
 * Runs the PNG folder writer against real temporary folders and reads back what it leaves there.
 * Prepare makes the folder, WriteFrame takes one picture at a time under its frame number, and
 * Finish gives the final verdict. Because frames pass through a queue, a failed write may only
 * show at a later call, so the tests judge files and errors after Finish.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "support/PngDecoder.h"
#include "support/TempFolder.h"
#include "system/PngEncoder.h"
#include "export/PngFolderWriter.h"
#include "support/LogCapture.h"

namespace fs = std::filesystem;

namespace {

// Six digits are a minimum width, not a limit: 42 is padded with zeros, while 1234567 keeps all
// seven digits.
TEST(PngFolderWriter, NamesFramesWithSixDigitsAndMoreWhenNeeded) {
    EXPECT_EQ(PngFolderWriter::FileName(0), "frame_000000.png");
    EXPECT_EQ(PngFolderWriter::FileName(42), "frame_000042.png");
    EXPECT_EQ(PngFolderWriter::FileName(999999), "frame_999999.png");
    EXPECT_EQ(PngFolderWriter::FileName(1234567), "frame_1234567.png");
}

TEST(PngFolderWriter, MakesNestedFoldersAndWritesEachFrame) {
    TempFolder temp;
    std::string folder = (temp.path / "a" / "b").string();
    // Neither "a" nor "b" exists yet, so both levels have to be made.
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
    // PNG is lossless, so the decoded bytes must equal the originals exactly.
    EXPECT_EQ(read.pixels, image.pixels);
}

// Gives each number its own 3600 bytes, so that swapped or overwritten frames are noticed. Byte i
// is i * (number + 1) / 7 + number, cut to 8 bits: for number 1, byte 0 is 1 and byte 4 is 8 / 7 +
// 1 = 2.
RgbImage Numbered(int number) {
    RgbImage image;
    image.widthPx = 40;
    image.heightPx = 30;
    for (int i = 0; i < 40 * 30 * 3; ++i)
        image.pixels.push_back(static_cast<uint8_t>(i * (number + 1) / 7 + number));
    return image;
}

// The caller reuses one image for every frame, as the export does; whatever the
// queue's length, each file holds the bytes of its own frame.
TEST(PngFolderWriter, EachFileHoldsItsOwnFrameWhateverTheQueue) {
    // Lengths 1 and 2 are shorter than the 12 frames, 16 is longer, so both a queue that can fill
    // up and one with room for everything are covered.
    for (size_t queueLength : {size_t(1), size_t(2), size_t(16)}) {
        TempFolder temp;
        std::vector<std::vector<uint8_t>> expected;
        {
            PngFolderWriter writer(temp.path.string(), queueLength);
            RgbImage reused;
            for (int frame = 0; frame < 12; ++frame) {
                // Overwrites the picture handed over in the round before; a writer that only kept
                // a reference to it could store these bytes under the earlier number.
                reused = Numbered(frame);
                expected.push_back(PngEncoder::Encode(reused));
                // Starting at 100 shows that file names come from the frame argument and not from
                // a count of calls.
                ASSERT_TRUE(writer.WriteFrame(100 + frame, reused));
            }
            EXPECT_TRUE(writer.Finish());
        }
        for (int frame = 0; frame < 12; ++frame) {
            std::string bytes =
                TempFolder::Read(temp.path / PngFolderWriter::FileName(100 + frame));
            EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.end()), expected[frame])
                << "queue " << queueLength << ", frame " << frame;
        }
        // Exactly one directory entry per frame, so a leftover temporary file would raise the
        // count.
        EXPECT_EQ(std::distance(fs::directory_iterator(temp.path), fs::directory_iterator()), 12)
            << "no unfinished files are left";
    }
}

// The folder vanishes during the export: the failure shows at a later frame
// or at the latest when finishing, logged once, and no unfinished file stays.
TEST(PngFolderWriter, AFrameThatCannotBeWrittenFailsTheExport) {
    TempFolder temp;
    fs::path folder = temp.path / "frames";
    ASSERT_TRUE(PngFolderWriter::Prepare(folder.string()));
    fs::remove(folder);
    LogCapture log;
    PngFolderWriter writer(folder.string());
    bool refused = false;
    // Which call first refuses depends on the queue, so the loop accepts any and does not check
    // that one did; Finish must fail either way.
    for (int frame = 0; frame < 20 && !refused; ++frame)
        refused = !writer.WriteFrame(frame, Numbered(frame));
    EXPECT_FALSE(writer.Finish());
    // Frame 0 is the one named, as the first to fail. Later frames meet the same missing folder
    // but add no error of their own.
    EXPECT_TRUE(log.Contains("Cannot write " + (folder / "frame_000000.png").string() +
                             ": No such file or directory"));
    EXPECT_EQ(log.CountAt(Error), 1u);
    EXPECT_TRUE(fs::is_empty(temp.path));
}

TEST(PngFolderWriter, AFileInTheWayIsReported) {
    TempFolder temp;
    // A plain file holds the name, so Prepare must fail for that path and also for a folder below
    // it, with one error for each call.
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
