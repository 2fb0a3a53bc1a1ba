// Frames of the production at chosen beats, rendered by the real pipeline at
// the test window's size: none may come out black or flat. Each frame is also
// written to the build tree ("production-frames/") to be looked at.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ProductionTest.h"
#include "animation/TimeListeners.h"
#include "graph/Document.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/RenderTargets.h"
#include "scene/MovieNode.h"
#include "support/LogCapture.h"

namespace {

class ProductionFramesTest : public ProductionTest {
protected:
    // The picture of the document's movie at timeInBeats, as the player's frame loop makes it.
    std::vector<Pixel> RenderFrame(const std::string& file, float timeInBeats) {
        static RenderTargets targets(*EngineServices::openGL, *EngineServices::gpuResources,
                                     Vec2(GLTestContext::WindowWidth, GLTestContext::WindowHeight));
        Document* document = LoadedDocument(file);
        if (!document) return {};
        auto* movie = static_cast<MovieNode*>(document->movie.Source());
        if (!movie) return {};
        TimeListeners::CallAll(timeInBeats);
        movie->Render(targets, timeInBeats);
        return ReadPixels(0, 0, GLTestContext::WindowWidth, GLTestContext::WindowHeight);
    }
};

void WritePicture(const std::string& name, const std::vector<Pixel>& pixels) {
    std::filesystem::path folder = std::filesystem::path(CADENCE_BINARY_DIR) / "production-frames";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / (name + ".ppm"), std::ios::binary);
    const int width = GLTestContext::WindowWidth, height = GLTestContext::WindowHeight;
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = height - 1; y >= 0; --y)  // rows were read bottom up
        for (int x = 0; x < width; ++x) {
            const Pixel& pixel = pixels[static_cast<size_t>(y) * width + x];
            out.put(static_cast<char>(pixel.r))
                .put(static_cast<char>(pixel.g))
                .put(static_cast<char>(pixel.b));
        }
}

struct Brightness {
    double mean = 0.0;       // 0 to 255
    double deviation = 0.0;  // spread over the picture
};

Brightness Measure(const std::vector<Pixel>& pixels) {
    Brightness result;
    if (pixels.empty()) return result;
    double sum = 0.0, squares = 0.0;
    for (const Pixel& pixel : pixels) {
        double luma = 0.2126 * pixel.r + 0.7152 * pixel.g + 0.0722 * pixel.b;
        sum += luma;
        squares += luma * luma;
    }
    result.mean = sum / pixels.size();
    result.deviation =
        std::sqrt(std::max(0.0, squares / pixels.size() - result.mean * result.mean));
    return result;
}

struct ChosenFrame {
    const char* file;
    float timeInBeats;
    const char* name;
};

// One frame inside each clip, off the beat and on it.
const ChosenFrame ChosenFrames[] = {
    {"loading.vtr", 0.0f, "loading"},
    {"demo.vtr", 8.0f, "orbit-on-beat"},
    {"demo.vtr", 20.5f, "orbit-off-beat"},
    {"demo.vtr", 44.0f, "ring"},
    {"demo.vtr", 76.0f, "monitor"},
    // The monitor seen almost edge-on: its texture coordinates run wild there.
    {"demo.vtr", 67.75f, "monitor-edge-on"},
    {"demo.vtr", 100.0f, "finale"},
};

TEST_F(ProductionFramesTest, ChosenFramesAreNeitherBlackNorFlat) {
    for (const ChosenFrame& frame : ChosenFrames) {
        LogCapture log;
        std::vector<Pixel> pixels = RenderFrame(frame.file, frame.timeInBeats);
        ASSERT_FALSE(pixels.empty()) << frame.name;
        WritePicture(frame.name, pixels);
        Brightness brightness = Measure(pixels);
        EXPECT_GT(brightness.mean, 20.0) << frame.name << " is nearly black";
        EXPECT_LT(brightness.mean, 200.0) << frame.name << " is washed out";
        EXPECT_GT(brightness.deviation, 12.0) << frame.name << " is flat";
        EXPECT_EQ(LoggedProblems(log), "") << frame.name;
    }
}

// Every section, on and off the beat, as the player would draw it: nothing logs a
// Warning or an Error, from the first frame past the movie's end.
TEST_F(ProductionFramesTest, WholeMovieRendersWithoutAMessage) {
    Document* document = LoadedDocument("demo.vtr");
    ASSERT_NE(document, nullptr);
    float end = static_cast<MovieNode*>(document->movie.Source())->GetLength();
    LogCapture log;
    for (float timeInBeats = 0.0f; timeInBeats <= end + 1.0f; timeInBeats += 1.75f)
        ASSERT_FALSE(RenderFrame("demo.vtr", timeInBeats).empty());
    EXPECT_EQ(LoggedProblems(log), "");
}

// The kick drives the glow: on the beat the picture is brighter than half a beat later.
TEST_F(ProductionFramesTest, GlowPulsesWithTheBeat) {
    double onBeat = Measure(RenderFrame("demo.vtr", 12.0f)).mean;
    double offBeat = Measure(RenderFrame("demo.vtr", 12.5f)).mean;
    EXPECT_GT(onBeat, offBeat + 1.0);
}

// Past the movie's end no clip is active and the frame is black.
TEST_F(ProductionFramesTest, AfterTheEndTheFrameIsBlack) {
    Document* document = LoadedDocument("demo.vtr");
    ASSERT_NE(document, nullptr);
    float end = static_cast<MovieNode*>(document->movie.Source())->GetLength();
    EXPECT_LT(Measure(RenderFrame("demo.vtr", end + 1.0f)).mean, 1.0);
}

}  // namespace
