// The document commands of the built program, run as an author runs them, with
// no display: "cadence format", "cadence check" and "cadence info". Saves that
// cannot be made (a read-only folder, a full disk, a link into a read-only
// folder) run in a private mount namespace (unshare), where a read-only bind
// mount and a small tmpfs need no privileges.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "commands/CadenceRun.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TestProduction.h"

namespace fs = std::filesystem;

namespace {

// Built by a function call rather than read from a global of another file, so it does not depend
// on the order in which the files' globals are set up.
const std::string Program = CadenceProgram();
const std::string SourceFolder = CADENCE_SOURCE_DIR;

// Each test gets its own temporary folder with a production written into it, so a test may damage
// or rewrite demo.vtr without touching the source tree or another test.
class Commands : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty path or without the program.
        ASSERT_FALSE(temp.path.empty());
        ASSERT_TRUE(fs::exists(Program)) << Program << " is not built";
        TestProduction::Write(temp, "production");
    }

    // program with arguments in folder, without a display, as on a server.
    CommandRun Start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& folder) {
        // The counter rises before the name is built, so a test that runs several commands leaves
        // run1.log, run2.log and so on instead of sharing one log.
        return RunCommand(program, arguments, folder,
                          temp.path / ("run" + std::to_string(++runs) + ".log"));
    }

    CommandRun Cadence(const std::vector<std::string>& arguments, const std::string& folder) {
        return Start(Program, arguments, folder);
    }

    std::string Production() const { return (temp.path / "production").string(); }
    std::string Demo() const { return Production() + "/demo.vtr"; }

    TempFolder temp;
    int runs = 0;
};

// Status 0 means that format --check found nothing to rewrite in the repository's own documents;
// the next test shows that the same command gives 1 for documents it would change.
TEST_F(Commands, TheBundledProductionIsCanonical) {
    CommandRun run = Cadence({"format", "--check", "production/demo.vtr", "production/loading.vtr"},
                             SourceFolder);
    EXPECT_EQ(run.Status(), 0) << run.output;
}

TEST_F(Commands, FormatRewritesWhatCheckFinds) {
    // Kept before the first run, because the bytes are compared twice: --check must leave them
    // equal, and the plain format must not.
    const std::string before = TempFolder::Read(Demo());
    CommandRun check = Cadence({"format", "--check", "demo.vtr", "loading.vtr"}, Production());
    EXPECT_EQ(check.Status(), 1) << check.output;
    EXPECT_NE(check.output.find("demo.vtr: not canonical"), std::string::npos) << check.output;
    EXPECT_NE(check.output.find("loading.vtr: not canonical"), std::string::npos) << check.output;
    EXPECT_EQ(TempFolder::Read(Demo()), before);

    CommandRun format = Cadence({"format", "demo.vtr", "loading.vtr"}, Production());
    EXPECT_EQ(format.Status(), 0) << format.output;
    EXPECT_NE(TempFolder::Read(Demo()), before);
    EXPECT_FALSE(fs::exists(Demo() + ".part"));
    // What format wrote must pass its own check, so a formatted document does not come up as not
    // canonical again.
    EXPECT_EQ(Cadence({"format", "--check", "demo.vtr", "loading.vtr"}, Production()).Status(), 0);
}

TEST_F(Commands, FormatLeavesADocumentThatDoesNotLoadAlone) {
    // The first text is JSON that breaks off and the second is valid JSON with an empty node list,
    // yet both give the same message. The third loads in part, so its message counts the error
    // instead.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"{\"nodes\": [", "demo.vtr: left as it is: it holds no document that loads"},
        {"{\"nodes\": []}", "demo.vtr: left as it is: it holds no document that loads"},
        // Saving what loaded would drop the element the loader skipped.
        {R"({"nodes": [{"node": "Document", "id": 1}, {"node": "Gizmo", "id": 2}]})",
         "demo.vtr: left as it is: it loads with 1 error"},
    };
    // The cases share one file: each overwrites demo.vtr first, and since format must leave it
    // alone, the bytes are compared with the case's own text.
    for (const auto& c : cases) {
        temp.Write("production/demo.vtr", c.text);
        CommandRun run = Cadence({"format", "demo.vtr"}, Production());
        EXPECT_EQ(run.Status(), 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(TempFolder::Read(Demo()), c.text);
    }
}

TEST_F(Commands, UsageErrorsExitWithTwo) {
    // Each case is wrong in the call itself: no file named, an unknown option, or two arguments
    // where one is the limit. That gives status 2, apart from the 1 that a problem in a document
    // gives.
    const std::vector<std::vector<std::string>> cases = {{"format"},
                                                         {"format", "--check"},
                                                         {"format", "--fast", "demo.vtr"},
                                                         {"check", "a", "b"},
                                                         {"info", "a.vtr", "b.vtr"}};
    for (const std::vector<std::string>& arguments : cases) {
        CommandRun run = Cadence(arguments, Production());
        EXPECT_EQ(run.Status(), 2) << arguments[0] << ": " << run.output;
        // The usage line is looked for by the command's name, so the first argument of a case has
        // to be the command.
        EXPECT_NE(run.output.find("Usage: cadence " + arguments[0]), std::string::npos)
            << run.output;
    }
}

// Saves that fail: each gives one clear message and status 1, and the file
// keeps every byte. The script runs in its own mount namespace; it exits 99
// when the document changed or a temporary file stayed behind.
TEST_F(Commands, ASaveThatCannotBeMadeLeavesTheOldFile) {
    // The scripts read their paths from shell variables set in front of them: P is the production,
    // KEPT a copy of its demo.vtr, COPY a copy of the whole folder and LINKS a folder outside the
    // production that holds the link.
    const struct {
        const char* name;
        // Each script stores the exit status of format at once, because the cmp that follows
        // overwrites $?. Exit 98 means that the mounts or copies could not be set up. In the full
        // disk case dd is expected to fail: it writes zeros until the tmpfs has no room left, and
        // its status is ignored.
        const char* script;
        // The system's own words for the error, which the message of the command must pass on.
        const char* reason;
    } cases[] = {
        {"read-only folder",
         "mount --bind \"$P\" \"$P\" && mount -o remount,bind,ro \"$P\" || exit 98\n"
         "\"$CADENCE\" format \"$P/demo.vtr\"; status=$?\n"
         "cmp -s \"$P/demo.vtr\" \"$KEPT\" || exit 99\n"
         "exit $status",
         "Read-only file system"},
        {"full disk",
         "mount -t tmpfs -o size=256k tmpfs \"$P\" && cp -r \"$COPY\"/. \"$P\" || exit 98\n"
         "dd if=/dev/zero of=\"$P/filler\" bs=4096 2>/dev/null\n"
         "\"$CADENCE\" format \"$P/demo.vtr\"; status=$?\n"
         "cmp -s \"$P/demo.vtr\" \"$KEPT\" || exit 99\n"
         "ls \"$P\"/*.part 2>/dev/null && exit 99\n"
         "exit $status",
         "No space left on device"},
        {"link into a read-only folder",
         "mount --bind \"$P\" \"$P\" && mount -o remount,bind,ro \"$P\" || exit 98\n"
         "ln -s \"$P/demo.vtr\" \"$LINKS/demo.vtr\" && cp -r \"$P/engine\" \"$LINKS\" || exit 98\n"
         "\"$CADENCE\" format \"$LINKS/demo.vtr\"; status=$?\n"
         "cmp -s \"$P/demo.vtr\" \"$KEPT\" && test -L \"$LINKS/demo.vtr\" || exit 99\n"
         "exit $status",
         "Read-only file system"},
    };
    // Both copies are made before the first script, while the folder is as SetUp left it. The full
    // disk case needs the second one, as a tmpfs mounted over P hides the files beneath it.
    const std::string kept = (temp.path / "kept.vtr").string();
    fs::copy_file(Demo(), kept);
    fs::copy(Production(), temp.path / "copy", fs::copy_options::recursive);
    fs::create_directories(temp.path / "links");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The paths stand in single quotes, so the shell takes spaces and dollar signs in them as
        // they are.
        const std::string script = std::string("P='") + Production() + "' KEPT='" + kept +
                                   "' COPY='" + (temp.path / "copy").string() + "' LINKS='" +
                                   (temp.path / "links").string() + "'\n" + c.script;
        // With -r the user becomes root inside a new user namespace, and -m gives the script its
        // own mounts. They vanish when it ends, so the next case finds the folder writable again.
        CommandRun run = Start("unshare", {"-rm", "sh", "-c", script}, temp.path.string());
        // Only the status of format can be 1 here as intended; the 98 and 99 of the scripts fail
        // this line too.
        EXPECT_EQ(run.Status(), 1) << run.output;
        EXPECT_NE(run.output.find(std::string("Cannot write ")), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.reason), std::string::npos) << run.output;
        // The links folder is not part of the script's mounts, so a link made there outlives the
        // script. For a case that made none, remove just returns false.
        fs::remove(temp.path / "links/demo.vtr");
    }
}

TEST_F(Commands, CheckPassesTheBundledProduction) {
    // Run from a folder other than the production, so check has to find the files by its argument;
    // the next test leaves the argument out and runs inside the production.
    CommandRun run = Cadence({"check", SourceFolder + "/production"}, temp.path.string());
    EXPECT_EQ(run.Status(), 0) << run.output;
    EXPECT_NE(run.output.find("Check passed: 0 errors, 0 warnings"), std::string::npos)
        << run.output;
}

TEST_F(Commands, CheckNamesWhatWouldStopThePlayer) {
    const struct {
        const char* name;
        // Changes a freshly written production in place, before the command runs on it.
        std::function<void(TempFolder&)> damage;
        // A track that does not decode counts as a warning, so that case expects 0, while the
        // errors of the others give 1.
        int status;
        std::vector<std::string> fragments;
    } cases[] = {
        {"stub syntax error",
         [](TempFolder& t) {
             // The second line gives :param one word, where the expected message asks for a type
             // and a name.
             t.Write("production/engine/main/glow.shader", ":name \"glow\"\n:param floaty\n");
         },
         1,
         {"engine/main/glow.shader: ", ": line ", "Wrong syntax, use ':param <type> <name>'",
          "Check failed: 1 error"}},
        {"missing stub",
         [](TempFolder& t) { fs::remove(t.path / "production/engine/main/uber.shader"); },
         1,
         {"Required shader stub missing: engine/main/uber.shader", "Check failed"}},
        {"document that does not load",
         [](TempFolder& t) { t.Write("production/demo.vtr", "{\"nodes\": [}"); },
         1,
         {"demo.vtr:1:12: error: ", "not valid JSON", "Cannot play: demo.vtr holds no document"}},
        {"music that does not decode",
         [](TempFolder& t) { t.Write("production/demo.mp3", "not music at all"); },
         0,
         {"Cannot decode demo.mp3", "Check passed: 0 errors, 1 warning"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A production of its own for each case, so the damage of one does not show up in the
        // next.
        TempFolder production;
        TestProduction::Write(production, "production");
        c.damage(production);
        CommandRun run = Cadence({"check"}, (production.path / "production").string());
        EXPECT_EQ(run.Status(), c.status) << run.output;
        // In this order: a place in a document stands before the message about it.
        size_t from = 0;
        for (const std::string& fragment : c.fragments) {
            // Searching on from the end of the last match is what makes the order count. After a
            // miss the position stays where it was, so the remaining fragments are still looked
            // for.
            size_t at = run.output.find(fragment, from);
            EXPECT_NE(at, std::string::npos) << fragment << "\n" << run.output;
            if (at != std::string::npos) from = at + fragment.size();
        }
    }
}

TEST_F(Commands, InfoSummarisesTheDocument) {
    CommandRun run = Cadence({"info"}, SourceFolder + "/production");
    EXPECT_EQ(run.Status(), 0) << run.output;
    // The figures describe the bundled production and have to change with it: 128 beats at 120 BPM
    // last 128 * 60 / 120 = 64.00 s. The runs of spaces belong to the fragments, so the column
    // widths are checked as well.
    for (const char* fragment :
         {"demo.vtr: 112 nodes:", "  Float Spline     25", "Movie: 128 beats, 64.00 s at 120 BPM",
          "  1            64       32       96  monitor", "Stubs: ringPlacement, palette",
          "Meshes: 6, 123900 bytes; textures: 2, 65664 bytes"})
        EXPECT_NE(run.output.find(fragment), std::string::npos) << fragment << "\n" << run.output;
}

// The fields of one CSV line; quoted fields may hold commas and doubled quotes.
std::vector<std::string> CsvFields(const std::string& line) {
    // Starting with one empty field means that an empty line gives one field and a comma at the
    // end gives an empty last one: a,b, has three.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Must come before the test for a single quote, which would close the field here. The pair
        // becomes one quote and ++i skips its second half, so "a""b" is read as a"b.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            // The quote itself is not kept; it just switches whether a comma splits.
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// Splits at each newline without regard to quotes, so a field must not hold one. A newline at the
// end adds no empty row: two lines that both end in one give two rows.
std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    size_t from = 0;
    while (from < text.size()) {
        size_t end = text.find('\n', from);
        // A last line without a newline runs to the end of the text; from then passes the size and
        // the loop stops.
        if (end == std::string::npos) end = text.size();
        rows.push_back(CsvFields(text.substr(from, end - from)));
        from = end + 1;
    }
    return rows;
}

// The bundled production, every clip of it, at a small size and one frame a
// second (65 frames over its 128 beats at 120 BPM).
TEST_F(Commands, BenchmarkWritesARowPerFrameAndAColumnPerPass) {
    const std::string csvPath = (temp.path / "times.csv").string();
    CommandRun run =
        Cadence({"benchmark", "production", "--size", "160x90", "--fps", "1", "--csv", csvPath},
                SourceFolder);
    ASSERT_EQ(run.Status(), 0) << run.output;
    // The movie lasts 64 s, and frames at the seconds 0 to 64, both ends counted, make 65.
    EXPECT_NE(run.output.find("65 frames of 160 x 90 from beat 0 to beat 128"), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("frames per second; frame time median"), std::string::npos)
        << run.output;
    const auto rows = CsvRows(TempFolder::Read(csvPath));
    ASSERT_EQ(rows.size(), 66u) << "a header and one row per frame";
    const std::vector<std::string>& header = rows[0];
    // Keeps begin() + 2 below within the header and asks for at least one pass.
    ASSERT_GE(header.size(), 3u);
    EXPECT_EQ(header[0], "beat");
    EXPECT_EQ(header[1], "frame ms");
    // Every pass of every clip, by the names in the document.
    std::set<std::string> columns(header.begin() + 2, header.end());
    // The set drops repeats, so equal sizes show that the names are distinct. The count checks
    // below could not show it, as a set never counts more than 1.
    EXPECT_EQ(columns.size(), header.size() - 2) << "a column named twice";
    // A nested pass is named by its path, joined with " > ". Two of these clips play the scene
    // orbit, so it is the clip's own name that keeps their columns apart.
    for (const char* clip :
         {"orbit (scene orbit)", "ring (scene ring)", "orbit on the monitor (scene orbit)",
          "monitor (scene monitor)", "finale (scene finale)"}) {
        EXPECT_EQ(columns.count(clip), 1u) << clip;
        EXPECT_EQ(columns.count(std::string(clip) + " > shadow map"), 1u) << clip;
        EXPECT_EQ(
            columns.count(std::string(clip) + " > floor (solidPass-vertex + solidPass-fragment)"),
            1u)
            << clip;
        EXPECT_EQ(columns.count(std::string(clip) +
                                " > shadow map > floor (shadowPass-vertex + shadowPass-fragment)"),
                  1u)
            << clip;
    }
    for (const char* pass :
         {"ring (scene ring) > ring: ring solid pass (ring vertex + ring fragment)",
          "monitor (scene monitor) > monitor: monitor solid pass (monitor vertex + monitor "
          "fragment)",
          "finale (scene finale) > core (solidPass-vertex + solidPass-fragment)", "downsample",
          "blend"})
        EXPECT_EQ(columns.count(pass), 1u) << pass;
    for (int step = 1; step <= 20; ++step)
        EXPECT_EQ(columns.count("blur " + std::to_string(step) + "/20"), 1u) << step;

    for (size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        // Fatal, because the loop below uses the same index for the row and the header.
        ASSERT_EQ(row.size(), header.size()) << "row " << r;
        // One frame a second at 120 BPM is two beats a row: row 1 is beat 0 and row 65 is (65 - 1)
        // * 2 = 128.
        EXPECT_DOUBLE_EQ(std::stod(row[0]), static_cast<double>(r - 1) * 2.0) << "the beat";
        double spansMs = 0.0;
        for (size_t c = 1; c < row.size(); ++c) {
            const double value = std::stod(row[c]);
            EXPECT_TRUE(std::isfinite(value) && value >= 0.0) << header[c] << " in row " << r;
            // Column 1 is the time of the whole frame, so it is checked like the others but left
            // out of the sum that is compared with it.
            if (c >= 2) spansMs += value;
        }
        // Spans are charged their own time only; the printed figures round to 0.1 µs.
        EXPECT_LE(spansMs, std::stod(row[1]) + 0.01 * static_cast<double>(row.size()))
            << "row " << r;
    }
}

TEST_F(Commands, BenchmarkSaysWhyItCannotRun) {
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The calls are well formed, so they fail with 1 and not with the 2 of a usage error. Beat 500
    // lies past the end at 128. The second case keeps a range that does hold frames, so that the
    // missing folder of the CSV file is what stops it.
    const Case cases[] = {
        {{"benchmark", "production", "--size", "32x18", "--from", "500"},
         "No frame of the movie (128 beats) lies in the range from beat 500"},
        {{"benchmark", "production", "--size", "32x18", "--to", "1", "--csv",
          (temp.path / "no-such-folder" / "times.csv").string()},
         "Cannot write"},
        {{"benchmark", (temp.path / "no-such-production").string()},
         "Cannot open the production folder"},
    };
    for (const Case& c : cases) {
        CommandRun run = Cadence(c.arguments, SourceFolder);
        EXPECT_EQ(run.Status(), 1) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << c.message << "\n" << run.output;
    }
}

}  // namespace
