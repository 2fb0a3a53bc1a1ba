// The problems panel's entries: one per fault, its place first and without
// the log's prefix, repeats counted, and a shader fault counted once per pass
// it leaves without a program, from what the shader report logs (on the real
// driver, so the words the grouping relies on are the ones it writes).
#include "preview/ProblemLog.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "document/LoadDocument.h"
#include "preview/PreviewSession.h"
#include "shaders/ShaderErrorReport.h"
#include "support/LogCapture.h"
#include "support/ProductionFolderTest.h"
#include "support/TestProduction.h"

namespace {

// Feeds messages to a ProblemLog and checks the entries it makes of them. Some arrive through the
// logging macros or a failed document load, others through Add with the text the shader report
// would write, and the last test uses a real stub that doesn't compile. A ProblemLog collects from
// the moment it exists, so it is created before whatever is to fail. Heading, FileAndLine and
// Counts are also checked for how they shorten a place or stay empty.
TEST(ProblemLog, ShowsTheFaultsPlaceBeforeTheMessageWithoutTheLogPrefix) {
    ProblemLog problems;
    LoadDocument("{\"nodes\": [\n  {\"node\": \"Document\", \"id\": 1}\n  {}\n]}", nullptr,
                 "demo.vtr");
    ASSERT_EQ(problems.Entries().size(), 1u);
    const Problem& problem = problems.Entries()[0];
    EXPECT_EQ(problem.level, Error);
    EXPECT_EQ(problem.place, "demo.vtr:3:3");
    EXPECT_EQ(problem.Heading(), "demo.vtr:3:3 Missing a comma or ']' after an array element.");
    const std::string details = problem.Details();
    // The heading already carries the first line, so the details open with the quoted source, then
    // the caret under column 3, and only then the longer message.
    EXPECT_EQ(details.rfind("  {}\n  ^\nDocument is not valid JSON: Missing a comma", 0), 0u)
        << details;
    // The quoted line and the message contain no opening bracket of their own, so one found here
    // would belong to a log prefix.
    EXPECT_EQ(details.find('['), std::string::npos) << "no log prefix: " << details;
    EXPECT_EQ(problem.FileAndLine(), "demo.vtr:3");
}

TEST(ProblemLog, KeepsWarningsAndErrorsOnlyAndMergesRepeats) {
    ProblemLog problems;
    // The second line looks like a place, but the level alone keeps this message out.
    LOG_INFO("Progress\ndemo.vtr:1:1: not a problem");
    LOG_WARNING("Two lines\nof text");
    LOG_ERROR("demo.vtr:2:5: a place of its own");
    // The repeat is merged although another problem came in between, and the entry keeps its first
    // position.
    LOG_WARNING("Two lines\nof text");
    // Only the prefix added by the log is cut; brackets that belong to the message stay.
    LOG_ERROR("[not a prefix]: kept as it is");
    ASSERT_EQ(problems.Entries().size(), 3u);
    const Problem& twoLines = problems.Entries()[0];
    EXPECT_EQ(twoLines.Heading(), "Two lines");
    EXPECT_EQ(twoLines.Details(), "of text");
    EXPECT_EQ(twoLines.repeats, 2);
    EXPECT_EQ(twoLines.Counts(), "reported 2 times");
    EXPECT_EQ(twoLines.FileAndLine(), "");
    EXPECT_EQ(problems.Entries()[1].Heading(), "demo.vtr:2:5 a place of its own");
    // A single report shows no count at all.
    EXPECT_EQ(problems.Entries()[1].Counts(), "");
    EXPECT_EQ(problems.Entries()[2].Heading(), "[not a prefix]: kept as it is");
}

// The lines the shader report writes for one fault met by three passes, two
// faults in one stage, a link failure, the first fault reported again for
// another production, and a stage whose driver named no line.
TEST(ProblemLog, CountsThePassesAShaderFaultLeavesWithoutAProgram) {
    // The passes are named as the report names them. The same words return in later lines, so they
    // are kept in one place.
    const std::string solid =
        "pass of material/solid/solidPass-vertex and material/solid/solidPass-fragment";
    const std::string blur = "pass \"blur\"";
    ProblemLog problems;
    problems.Add(Warning,
                 "[OpenGLAPI::CreateShaderFromSource():129]: Fragment shader "
                 "compilation failed.");
    problems.Add(Error,
                 "[R():1]: " + solid + " has no program: its fragment shader does not compile");
    // The two located errors belong to the pass announced just before them, so that one pass
    // counts for both entries.
    problems.Add(Error,
                 "[R():2]: engine/main/material/solid/solidPass-fragment.shader:39:50: "
                 "error: syntax error, unexpected ';'");
    problems.Add(Error,
                 "[R():2]: engine/main/material/solid/solidPass-fragment.shader:41:3: "
                 "error: 'lit' undeclared");
    // This line follows from a fault already listed and must not become an entry of its own.
    problems.Add(Error, "[Pass::Operate():223]: Missing shader compilation result.");
    // Each turn is a further pass hit by the same shader, which raises both of its faults from 1
    // to 3 passes.
    for (int again = 0; again < 2; ++again) {
        problems.Add(Error, "[R():3]: " + solid + " has no program: the same shader error as the " +
                                solid + ", reported above");
        problems.Add(Error, "[Pass::Operate():223]: Missing shader compilation result.");
    }
    problems.Add(Error, "[R():1]: " + blur + " has no program: its shaders do not link");
    // The words before the file name are dropped, so the place still leads the heading.
    problems.Add(Error,
                 "[R():4]: Can't link shader: engine/main/postprocess/blur.shader:7: "
                 "error: 'weights' is not declared in the vertex stage");
    // The loading screen's production meets the first fault in a report of its own.
    problems.Add(Error,
                 "[R():1]: pass \"loading\" has no program: its fragment shader does not compile");
    // The same place and text join the existing entry, which goes from 3 to 4 passes. The fault at
    // 41:3 isn't repeated here and stays at 3.
    problems.Add(Error,
                 "[R():2]: engine/main/material/solid/solidPass-fragment.shader:39:50: "
                 "error: syntax error, unexpected ';'");
    // No located error follows, so the announcement itself becomes the entry and has no file and
    // line.
    problems.Add(Error,
                 "[R():1]: pass \"glow\" has no program: its vertex shader does not compile");
    problems.Add(Error, "[Pass::Operate():223]: Missing shader compilation result.");
    // The closing summary adds neither an entry nor passes. Its total agrees with the reports
    // above: 3 + 1 + 1 + 1 = 6.
    problems.Add(Error, "[S():5]: 6 passes have no program: " + solid + " (3 passes); " + blur +
                            "; pass \"loading\"; pass \"glow\"");

    struct Expected {
        const char* heading;
        const char* counts;
        const char* fileAndLine;
    };
    // The rows stand in the order in which the faults were first reported.
    const Expected expected[] = {
        {"solidPass-fragment.shader:39:50 syntax error, unexpected ';'", "4 passes",
         "engine/main/material/solid/solidPass-fragment.shader:39"},
        {"solidPass-fragment.shader:41:3 'lit' undeclared", "3 passes",
         "engine/main/material/solid/solidPass-fragment.shader:41"},
        {"blur.shader:7 'weights' is not declared in the vertex stage", "1 pass",
         "engine/main/postprocess/blur.shader:7"},
        {"pass \"glow\" has no program: its vertex shader does not compile", "1 pass", ""},
    };
    ASSERT_EQ(problems.Entries().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const Problem& problem = problems.Entries()[i];
        EXPECT_EQ(problem.level, Error);
        EXPECT_EQ(problem.Heading(), expected[i].heading);
        EXPECT_EQ(problem.Counts(), expected[i].counts) << expected[i].heading;
        EXPECT_EQ(problem.FileAndLine(), expected[i].fileAndLine) << expected[i].heading;
    }
}

TEST(ProblemLog, HeadingsNameAFileWithoutItsFolders) {
    struct Case {
        const char* place;
        const char* heading;
    };
    // Folders are cut only from a path that begins the place. One inside parentheses stays whole,
    // and without a place the heading is the message alone.
    const Case cases[] = {
        {"engine/main/postprocess/blur.shader:12:4", "blur.shader:12:4 fault"},
        {"demo.vtr: stub \"glow\" line 3:7", "demo.vtr: stub \"glow\" line 3:7 fault"},
        {"engine/main/postprocess/blur.shader, generated function header (fragment shader line 9)",
         "blur.shader, generated function header (fragment shader line 9) fault"},
        {"generated main, fragment shader line 12 (the call of engine/main/postprocess/blur.shader)",
         "generated main, fragment shader line 12 (the call of engine/main/postprocess/blur.shader) "
         "fault"},
        {"", "fault"},
    };
    for (const Case& c : cases) {
        Problem problem;
        problem.place = c.place;
        // The second line must not reach the heading.
        problem.message = "fault\nquoted line";
        EXPECT_EQ(problem.Heading(), c.heading) << c.place;
    }
}

TEST(ProblemLog, CopiesOnlyAPlaceThatIsALineOfAFile) {
    struct Case {
        const char* place;
        const char* fileAndLine;
    };
    // A line number must directly follow the file name, and a column after it is dropped. A colon
    // with no column behind it makes the whole place unfit, as does a line counted within a stub
    // or generated code.
    const Case cases[] = {
        {"engine/main/postprocess/blur.shader:12:4", "engine/main/postprocess/blur.shader:12"},
        {"engine/main/postprocess/blur.shader:12", "engine/main/postprocess/blur.shader:12"},
        {"demo.vtr:3:3", "demo.vtr:3"},
        {"demo.vtr: stub \"glow\" line 3:7", ""},
        {"engine/main/postprocess/blur.shader, generated function header (fragment shader line 9)",
         ""},
        {"generated main, fragment shader line 40:2", ""},
        {"engine/main/postprocess/blur.shader", ""},
        {"blur.shader:12:", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        Problem problem;
        problem.place = c.place;
        EXPECT_EQ(problem.FileAndLine(), c.fileAndLine) << c.place;
    }
}

TEST(ProblemLog, PrependsEarlierEntriesAndKeepsTheNewest) {
    ProblemLog problems;
    LOG_ERROR("earlier");
    // A copy is needed here, as Clear empties the log's own list.
    std::deque<Problem> earlier = problems.Entries();
    problems.Clear();
    EXPECT_TRUE(problems.Entries().empty());
    // The number makes each text different; equal ones would merge into one entry and never fill
    // the log.
    for (size_t i = 0; i < ProblemLog::MaxEntries; ++i) LOG_ERROR("later %zu", i);
    // The log is already full, so the prepended entry would be one too many. The oldest gives way,
    // which is the entry just put in front.
    problems.Prepend(earlier);
    ASSERT_EQ(problems.Entries().size(), ProblemLog::MaxEntries);
    EXPECT_EQ(problems.Entries().front().Heading(), "later 0");
    EXPECT_EQ(problems.Entries().back().Heading(),
              "later " + std::to_string(ProblemLog::MaxEntries - 1));
}

// A stub that does not compile, in a production whose passes use it: the
// entry counts as many passes as the shader report finds without a program,
// and frames drawn after it add nothing.
class ProblemLogShaderTest : public ProductionFolderTest {};

TEST_F(ProblemLogShaderTest, AStubThatDoesNotCompileIsOneEntryWithItsPasses) {
    // The closing parenthesis is missing in the colour, on the sixth line of the stub.
    temp.Write("production/engine/main/postprocess/gaussianblur-blend.shader",
               ":name \"blend\"\n:input vec2 texCoord\n:output vec4 color\n"
               ":global sampler2D gPPGauss\nSHADER {\n  color = vec4(1.0, 0.0;\n}\n");
    LogCapture log;
    ProblemLog problems;
    // Created after the ProblemLog, so faults reported during Start are collected as well.
    PreviewSession session(*window);
    session.Start(Vec2(320.0f, 180.0f));
    for (int frame = 0; frame < 3; ++frame) session.Render(0.5f, 320, 180);

    // The expected number is asked of the report, so the test doesn't depend on how many passes
    // the production has.
    const size_t passes = ShaderErrorReport::Instance().PassesWithoutProgram();
    ASSERT_GE(passes, 1u);
    ASSERT_EQ(problems.Entries().size(), 1u) << problems.Entries().back().Heading();
    const Problem& problem = problems.Entries()[0];
    // The column is left open, since it is the driver that chooses it.
    EXPECT_EQ(problem.Heading().rfind("gaussianblur-blend.shader:6:", 0), 0u) << problem.Heading();
    EXPECT_EQ(problem.FileAndLine(), "engine/main/postprocess/gaussianblur-blend.shader:6");
    EXPECT_EQ(problem.passes, static_cast<int>(passes)) << log.Messages().size();
}

}  // namespace
