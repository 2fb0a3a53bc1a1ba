// "cadence new" and "cadence import" run as an author runs them: a new
// production checks, is canonical and exports the starter scene; music is
// copied, encoded or made silent and its tempo found; imports are all or
// nothing, and an imported cube shows where its transform puts it.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "commands/CadenceRun.h"
#include "support/ImportFixtures.h"
#include "math/Mat4.h"
#include "support/PngDecoder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// A WAV file of 16-bit mono clicks at bpm.
std::string ClickWav(double bpm, double seconds) {
    const int rate = 44100;
    std::vector<int16_t> samples(size_t(seconds * rate), 0);
    // Clicks start at 0.1 s and come 60 / bpm seconds apart, at 120 BPM every 0.5 s or 22050
    // samples. Each is a 1000 Hz tone of up to 2000 samples that fades by a factor of e every 300;
    // the second bound cuts off a click that would run past the end.
    for (double beat = 0.1; beat < seconds; beat += 60.0 / bpm)
        for (size_t k = 0; k < 2000 && size_t(beat * rate) + k < samples.size(); ++k)
            samples[size_t(beat * rate) + k] =
                int16_t(26000 * std::exp(-double(k) / 300.0) *
                        std::sin(2 * M_PI * 1000.0 * double(k) / rate));
    std::string wav;
    // WAV numbers are little-endian and these helpers copy the bytes as they lie in memory, so
    // they count on a little-endian machine.
    auto put32 = [&wav](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto put16 = [&wav](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    wav += "RIFF";
    // The size of all that follows this field: 4 bytes for WAVE, 24 for the format chunk and 8 for
    // the head of the data chunk make 36, plus the samples.
    put32(36 + dataBytes);
    wav += "WAVEfmt ";
    // The format chunk has 16 bytes: PCM, one channel, the rate, the bytes per second, 2 bytes per
    // sample and 16 bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    wav += "data";
    put32(dataBytes);
    wav.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return wav;
}

// Commands run inside the test's own temporary folder, so the tests name productions and music by
// relative paths, and the messages they expect show those same short names.
class NewAndImport : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(temp.path.empty());
        ASSERT_TRUE(fs::exists(CadenceProgram())) << "cadence is not built";
    }
    CommandRun Cadence(const std::vector<std::string>& arguments,
                       const std::vector<ChildProcess::EnvironmentChange>& extra = {}) {
        return RunCommand(CadenceProgram(), arguments, temp.path.string(),
                          temp.path / ("run" + std::to_string(++runs) + ".log"), extra);
    }
    std::string Path(const std::string& relative) const { return (temp.path / relative).string(); }
    bool Has(const CommandRun& run, const std::string& text) const {
        return run.output.find(text) != std::string::npos;
    }
    // The exported frame at beat 8, 320 × 180.
    RgbImage FrameAtBeat8(const std::string& production) {
        // The picture lies beside the production's folder, not in it.
        const std::string file = Path(production + "-beat8.png");
        CommandRun run = Cadence({"export", production, "--beat", "8", "--size", "320x180", file});
        EXPECT_EQ(run.Status(), 0) << run.output;
        RgbImage image;
        std::string failure;
        // Not fatal, so an image that could not be read is still returned; callers check
        // IsWellFormed before they index its pixels.
        EXPECT_TRUE(PngDecoder::ReadFile(file, image, failure)) << failure;
        return image;
    }

    TempFolder temp;
    int runs = 0;
};

TEST_F(NewAndImport, ANewProductionChecksIsCanonicalAndShowsItsScene) {
    CommandRun made = Cadence({"new", "fresh"});
    ASSERT_EQ(made.Status(), 0) << made.output;
    EXPECT_TRUE(Has(made, "Tempo: 120.0 BPM")) << made.output;
    EXPECT_TRUE(Has(made, "cadence preview fresh")) << made.output;
    EXPECT_TRUE(Has(made, "cadence export fresh out.mp4")) << made.output;
    for (const char* file : {"demo.vtr", "loading.vtr", "demo.mp3", "engine/main/uber.shader",
                             "engine/main/material/solid/solidPass-fragment.shader"})
        EXPECT_TRUE(fs::is_regular_file(temp.path / "fresh" / file)) << file;

    CommandRun check = Cadence({"check", "fresh"});
    EXPECT_EQ(check.Status(), 0) << check.output;
    CommandRun format = Cadence({"format", "--check", "fresh/demo.vtr", "fresh/loading.vtr"});
    EXPECT_EQ(format.Status(), 0) << format.output;

    // The floor, lit, and the cube: most of the frame is neither black nor one colour.
    const RgbImage frame = FrameAtBeat8("fresh");
    ASSERT_TRUE(frame.IsWellFormed());
    size_t lit = 0, orange = 0;
    // Three bytes a pixel: red, green, blue. Each comparison adds 0 or 1. A pixel of 200, 120, 60
    // counts as orange, since 200 > 160 and 120 > 80; a grey one does not, however bright.
    for (size_t i = 0; i < frame.pixels.size(); i += 3) {
        const int r = frame.pixels[i], g = frame.pixels[i + 1], b = frame.pixels[i + 2];
        lit += r + g + b > 90;
        orange += r > g + 40 && g > b + 20;
    }
    const size_t pixels = frame.pixels.size() / 3;
    // Of the 57600 pixels more than 28800 must be lit and more than 576 orange.
    EXPECT_GT(lit, pixels / 2) << "the floor";
    EXPECT_GT(orange, pixels / 100) << "the cube";
}

TEST_F(NewAndImport, NewRefusesAFolderThatIsNotEmptyAndWritesNothing) {
    temp.Write("taken/notes.txt", "mine");
    CommandRun run = Cadence({"new", "taken"});
    EXPECT_EQ(run.Status(), 1) << run.output;
    EXPECT_TRUE(Has(run, "taken is not an empty folder; nothing was written")) << run.output;
    // The name check in the loop would pass for an emptied folder; the count shows that notes.txt
    // is still there.
    size_t entries = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(temp.path / "taken")) {
        EXPECT_EQ(entry.path().filename(), "notes.txt");
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

TEST_F(NewAndImport, MusicIsEncodedAndItsTempoAndLengthFound) {
    temp.Write("click.wav", ClickWav(128, 16));  // 34.1 beats: 8 whole bars
    CommandRun made = Cadence({"new", "clicks", "--music", "click.wav"});
    ASSERT_EQ(made.Status(), 0) << made.output;
    EXPECT_TRUE(Has(made, "Tempo: 128.0 BPM (found in the music; --bpm sets it)")) << made.output;
    // The 34.1 beats are cut to whole bars of 4, so the movie ends at beat 32.
    EXPECT_TRUE(Has(made, "Movie: 32 beats (8 bars)")) << made.output;
    const std::string mp3 = TempFolder::Read(temp.path / "clicks" / "demo.mp3");
    ASSERT_GE(mp3.size(), 3u);
    // An MP3 begins with an ID3 tag or directly with a frame, whose first byte is 0xFF. The cast
    // is needed because a signed char would hold that byte as -1.
    EXPECT_TRUE(mp3.compare(0, 3, "ID3") == 0 || uint8_t(mp3[0]) == 0xFF);

    // --bpm wins over the music; an MP3 is copied as it is.
    CommandRun told = Cadence({"new", "told", "--music", "clicks/demo.mp3", "--bpm", "96"});
    ASSERT_EQ(told.Status(), 0) << told.output;
    EXPECT_TRUE(Has(told, "Tempo: 96.0 BPM")) << told.output;
    EXPECT_FALSE(Has(told, "found in the music")) << told.output;
    // The input was the MP3 the first run encoded, so equal bytes show that it was not encoded a
    // second time.
    EXPECT_EQ(TempFolder::Read(temp.path / "told" / "demo.mp3"), mp3);
}

TEST_F(NewAndImport, MusicThatNeedsAnEncoderIsRefusedWithoutFfmpeg) {
    temp.Write("click.wav", ClickWav(120, 2));
    // A PATH that names no real folder hides ffmpeg from the program, which is itself started by
    // its path.
    CommandRun run = Cadence({"new", "unencoded", "--music", "click.wav"},
                             {{"PATH", std::string("/nonexistent")}});
    EXPECT_EQ(run.Status(), 1) << run.output;
    EXPECT_TRUE(Has(run,
                    "click.wav is not an MP3, and ffmpeg, which would encode it, is not "
                    "installed; nothing was written"))
        << run.output;
    EXPECT_FALSE(fs::exists(temp.path / "unencoded"));
}

TEST_F(NewAndImport, SilentMusicLastsTheBeatsAsked) {
    CommandRun made = Cadence({"new", "short", "--length", "16", "--bpm", "90"});
    ASSERT_EQ(made.Status(), 0) << made.output;
    EXPECT_TRUE(Has(made, "Movie: 16 beats (4 bars)")) << made.output;
    CommandRun probe = RunCommand(
        "ffprobe",
        {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", "short/demo.mp3"},
        temp.path.string(), temp.path / "probe.log");
    // 16 beats at 90 BPM last 16 * 60 / 90 = 10.67 s. If ffprobe printed no number, atof gives 0
    // and the check fails.
    EXPECT_NEAR(std::atof(probe.output.c_str()), 16 * 60.0 / 90, 0.05) << probe.output;
}

// The id of the starter's scene, read from the saved document.
int32_t SceneId(const std::string& documentText) {
    // Takes the first node of the kind Scene, or gives 0 when there is none. RapidJSON asserts on
    // a missing member or a wrong type, so the text must be a document the program saved.
    rapidjson::Document parsed;
    parsed.Parse(documentText.c_str());
    for (const rapidjson::Value& element : parsed["nodes"].GetArray())
        if (std::string(element["node"].GetString()) == "Scene") return element["id"].GetInt();
    return 0;
}

TEST_F(NewAndImport, ImportRefusalsLeaveTheDocumentsBytes) {
    ASSERT_EQ(Cadence({"new", "demo"}).Status(), 0);
    const std::string document = Path("demo/demo.vtr");
    const std::string before = TempFolder::Read(document);
    // One row of 16385 texels, three bytes each.
    temp.Write("wide.png", ImportFixtures::AsText(
                               ImportFixtures::Png(16385, 1, std::vector<uint8_t>(16385 * 3))));
    temp.Write("notes.txt", "no model\n");
    // Two points joined by a line: a model that can be read but has no face, so the refusal is
    // about triangles and not about reading.
    temp.Write("lines.obj", "v 0 0 0\nv 1 0 0\nl 1 2\n");
    temp.Write("good.obj", ImportFixtures::QuadObj());
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"missing.gltf"}, "missing.gltf: cannot be read"},
        {{"notes.txt"}, "notes.txt: not a model Assimp reads"},
        {{"wide.png"}, "wide.png: a picture of 16385 x 1 texels is outside"},
        {{"lines.obj"}, "lines.obj: it holds no mesh of triangles"},
        // All or nothing: the good file before the bad one is not added either.
        {{"good.obj", "notes.txt"}, "notes.txt: not a model Assimp reads"},
        {{"good.obj", "--scene", "1"}, "good.obj: the document has no \"Scene\" of id 1"},
    };
    // The cases can share one production, because each refusal must leave the document's bytes as
    // they were.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"import", "--document", "demo/demo.vtr"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        CommandRun run = Cadence(arguments);
        EXPECT_EQ(run.Status(), 1) << run.output;
        EXPECT_TRUE(Has(run, c.message)) << run.output;
        EXPECT_TRUE(Has(run, "demo/demo.vtr: left as it is")) << run.output;
        EXPECT_EQ(TempFolder::Read(document), before);
    }
    // A scene that is no number is a usage error with status 2, unlike the well-formed id 1 above,
    // which names no scene and gives 1.
    CommandRun usage = Cadence({"import", "--scene", "x", "good.obj"});
    EXPECT_EQ(usage.Status(), 2) << usage.output;
    EXPECT_TRUE(Has(usage, "Usage: cadence import")) << usage.output;
}

// A green cube imported into the starter scene, beside the camera's target:
// the export shows it where the camera's own matrices put its centre.
TEST_F(NewAndImport, AnImportedCubeShowsWhereItsTransformPutsIt) {
    ASSERT_EQ(Cadence({"new", "demo"}).Status(), 0);
    // Hold the camera still (its splines off) so the test can place it.
    const std::string document = Path("demo/demo.vtr");
    std::string text = TempFolder::Read(document);
    // Without the id the distance no longer follows its spline and stays at the default 10, which
    // the view matrix below uses. A text that does not match comes back unchanged, so a new
    // starter layout would leave the camera moving.
    text = std::regex_replace(text, std::regex(R"("Distance": \{"default": 10, "id": \d+\})"),
                              R"("Distance": {"default": 10})");
    // Fixes the orientation at 0.4 about x, the pitch the view matrix below repeats.
    text = std::regex_replace(text,
                              std::regex(R"("Orientation": \{"default": \{[^}]*\}, "id": \d+\})"),
                              R"("Orientation": {"default": {"x": 0.4, "y": 0, "z": 0}})");
    temp.Write("demo/demo.vtr", text);

    // Both the cube's translation in the glTF file and the point projected below, so the two
    // cannot drift apart.
    const Vec3 move(3.5f, 0.8f, 0);
    temp.Write("cube.gltf", ImportFixtures::CubeGltf(move, Vec4(0, 1, 0, 1), ""));
    CommandRun imported = Cadence({"import", "cube.gltf", "--document", "demo/demo.vtr", "--scene",
                                   std::to_string(SceneId(text))});
    ASSERT_EQ(imported.Status(), 0) << imported.output;
    EXPECT_TRUE(Has(imported, "Imported cube.gltf: ")) << imported.output;
    // The document that import saved must be canonical already, without a format run.
    CommandRun format = Cadence({"format", "--check", "demo/demo.vtr"});
    EXPECT_EQ(format.Status(), 0) << format.output;

    const RgbImage frame = FrameAtBeat8("demo");
    ASSERT_TRUE(frame.IsWellFormed());
    double sumX = 0, sumY = 0, green = 0;
    for (int y = 0; y < frame.heightPx; ++y)
        for (int x = 0; x < frame.widthPx; ++x) {
            const uint8_t* p = &frame.pixels[(size_t(y) * frame.widthPx + size_t(x)) * 3];
            // Green has to lead both red and blue by more than 60, which leaves out greys and the
            // starter's orange cube. The mean position of these pixels stands for the cube's
            // centre.
            if (p[1] > p[0] + 60 && p[1] > p[2] + 60) {
                sumX += x;
                sumY += y;
                ++green;
            }
        }
    // Fatal, as it also keeps the divisions by green below from dividing by zero.
    ASSERT_GT(green, 100) << "no green cube in the frame";

    // The camera: backed off 10 from its target, pitched 0.4, as the starter's.
    const Vec3 target(0, 0.8f, 0);
    // Applied from right to left: the target moves to the origin, the world turns about it, and
    // the shift puts it 10 in front of the camera. In another order the turn would not be about
    // the target.
    const Mat4 view = Mat4::Translation(Vec3(0, 0, -10)) * Mat4::Rotation(0.4f, Vec3(1, 0, 0)) *
                      Mat4::Translation(-target);
    // The last argument is the aspect ratio of the exported picture, so it goes with the size in
    // FrameAtBeat8.
    const Mat4 projection = Mat4::Perspective(0.95f, 150, 0.5f, 320.0f / 180.0f);
    const Vec4 clip = projection * (view * Vec4(move.x, move.y, move.z, 1));
    // Dividing by w gives -1 to 1 across the picture, so 0 lands on column 160. For y the sign is
    // turned, because clip space points up and rows count down.
    const double expectedX = (clip.x / clip.w + 1) / 2 * frame.widthPx;
    const double expectedY = (1 - clip.y / clip.w) / 2 * frame.heightPx;
    // The mean of the visible green pixels is only close to the projected centre, as perspective
    // and shading shift it, hence the margin of 6 pixels.
    EXPECT_NEAR(sumX / green, expectedX, 6);
    EXPECT_NEAR(sumY / green, expectedY, 6);
}

}  // namespace
