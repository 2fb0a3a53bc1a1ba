// Runs the built cadence program (and its cadence-export alias) with command
// lines that stop before any window opens, and checks the exit status and
// which stream says what: help on standard output, usage errors on standard
// error without the log's prefix, the version from the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Ends in a slash because the program's name is appended to it directly.
const char ProgramFolder[] = CADENCE_BINARY_DIR "/bin/";
const int DeadlineSeconds = 120;  // a hang guard, far above any normal run

// What one run leaves behind. The two streams stay apart because the tests check which of them
// carries the text.
struct CommandRun {
    ChildResult result;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs one program to its end, with both streams sent to files in a temporary folder that lives
// only as long as this call, so their text is copied into the result before returning. The checks
// are EXPECT ones because gtest's ASSERT macros need a function that returns void; after a failed
// one the remaining steps still run.
CommandRun RunCommand(const std::string& program, const std::vector<std::string>& arguments) {
    TempFolder temp;
    std::string path = ProgramFolder + program;
    EXPECT_TRUE(fs::exists(path)) << "build the cadence and cadence-export targets first";
    ChildProcess child;
    child.SendErrorsTo((temp.path / "errors").string());
    // Nothing here may reach a display or a sound device.
    EXPECT_TRUE(child.Start(path, arguments, temp.path.string(),
                            {{"DISPLAY", std::nullopt},
                             {"WAYLAND_DISPLAY", std::nullopt},
                             {"SDL_AUDIODRIVER", std::string("dummy")},
                             {"ASAN_OPTIONS", std::string("detect_leaks=0")}},
                            (temp.path / "output").string()));
    CommandRun run;
    // Waiting comes before reading, or the files could still lack part of what the program writes.
    run.result = child.Wait(DeadlineSeconds);
    run.output = TempFolder::Read(temp.path / "output");
    run.errors = TempFolder::Read(temp.path / "errors");
    EXPECT_TRUE(run.result.exited) << run.output << run.errors;
    return run;
}

// Joins the command line with spaces for failure messages, for example "cadence export --fps 0
// -h". Nothing is quoted, so an argument containing a space would look like two.
std::string Describe(const std::string& program, const std::vector<std::string>& arguments) {
    std::string text = program;
    for (const std::string& argument : arguments) text += " " + argument;
    return text;
}

// The logger writes "[Function():line]: text"; a usage error reads like any tool's.
bool HasLogPrefix(const std::string& text) {
    // Searches the whole text, not just its start. "[Renderer::Draw():88]: " matches, while the
    // "[FOLDER]" of a usage line does not, as it lacks the parentheses and the line number.
    return std::regex_search(text, std::regex(R"(\[[A-Za-z_:]+\(\):[0-9]+\]: )"));
}

struct HelpCase {
    const char* program;
    std::vector<std::string> arguments;
    const char* usageStart;  // what standard output starts with
};

// With no subcommand named, the other options belong to play, so "--quality draft --help" expects
// play's help, while a lone "--help" expects the program's own. The alias program expects the same
// text as "cadence export".
const HelpCase HelpCases[] = {
    {"cadence", {"--help"}, "Usage: cadence [SUBCOMMAND]"},
    {"cadence", {"-h"}, "Usage: cadence [SUBCOMMAND]"},
    {"cadence", {"play", "--help"}, "Usage: cadence play [FOLDER]"},
    {"cadence", {"preview", "--help"}, "Usage: cadence preview [FOLDER]"},
    {"cadence", {"export", "--help"}, "Usage: cadence export [FOLDER]"},
    {"cadence", {"check", "--help"}, "Usage: cadence check [FOLDER]"},
    {"cadence", {"format", "--help"}, "Usage: cadence format [--check] FILE..."},
    {"cadence", {"info", "--help"}, "Usage: cadence info [FILE]"},
    {"cadence", {"new", "--help"}, "Usage: cadence new FOLDER [--music FILE]"},
    {"cadence", {"import", "--help"}, "Usage: cadence import FILE..."},
    {"cadence", {"benchmark", "--help"}, "Usage: cadence benchmark [FOLDER]"},
    // Help wins over everything else on the line, even a wrong option.
    {"cadence", {"export", "--fps", "0", "-h"}, "Usage: cadence export [FOLDER]"},
    // The older spellings.
    {"cadence", {"--preview", "--help"}, "Usage: cadence preview [FOLDER]"},
    {"cadence", {"--quality", "draft", "--help"}, "Usage: cadence play [FOLDER]"},
    {"cadence-export", {"--help"}, "Usage: cadence export [FOLDER]"},
};

// The fixture holds nothing but the parameter; each table row becomes a test of its own, so a
// failing row does not hide the others.
class Help : public ::testing::TestWithParam<HelpCase> {};

TEST_P(Help, GoesToStandardOutputAndSucceeds) {
    const HelpCase& c = GetParam();
    CommandRun run = RunCommand(c.program, c.arguments);
    std::string line = Describe(c.program, c.arguments);
    EXPECT_EQ(run.result.exitStatus, 0) << line << "\n" << run.errors;
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // "starts with" check; text printed before the usage would fail it.
    EXPECT_EQ(run.output.rfind(c.usageStart, 0), 0u) << line << "\n" << run.output;
    EXPECT_NE(run.output.find("Example"), std::string::npos) << line << "\n" << run.output;
    EXPECT_EQ(run.errors, "") << line;
}

// The generated tests are numbered by their row in the table, so inserting a row renumbers those
// after it. That is why the failure messages print the command line.
INSTANTIATE_TEST_SUITE_P(CommandLine, Help, ::testing::ValuesIn(HelpCases));

TEST(CommandLine, TheProgramsHelpListsEverySubcommandOnALineOfItsOwn) {
    CommandRun run = RunCommand("cadence", {"--help"});
    // The pattern wants a line indented by exactly two spaces, then the name, at least one space
    // and a description starting with a capital letter. A name merely mentioned in running text,
    // or one that only begins a longer word, does not count.
    for (const char* name : {"play", "preview", "export", "check", "format", "info", "benchmark"})
        EXPECT_TRUE(std::regex_search(run.output,
                                      std::regex(std::string("\n  ") + name + " +[A-Z][^\n]+\n")))
            << name << " is missing from:\n"
            << run.output;
}

TEST(CommandLine, TheQualityOptionsAreInTheHelpOfEverySubcommandThatRenders) {
    for (const char* name : {"play", "preview", "export"}) {
        CommandRun run = RunCommand("cadence", {name, "--help"});
        // The placeholder is part of the searched text, so renaming the N in the help means
        // changing it here too.
        for (const char* option :
             {"--anisotropy N", "--shadow-size N", "--samples N", "--quality draft"})
            EXPECT_NE(run.output.find(option), std::string::npos) << name << ": " << option;
    }
}

// A command line that has to be rejected, and the two pieces of text that must open standard
// error.
struct UsageErrorCase {
    const char* program;
    std::vector<std::string> arguments;
    const char* problem;     // the first line of standard error
    const char* usageStart;  // the usage's first line, which follows
};

// Each problem is spelled exactly as printed, since wording and quoting differ between
// subcommands. The prefix names the subcommand that took the line: a lone "--bogus" is reported by
// play, and the alias reports as "cadence export". Several rows sit just outside a range, such as
// 9 samples where 8 is the most, or 0 frames a second where 1 is the least. The row with --from 8
// and --to 4 has two valid numbers in the wrong order.
const UsageErrorCase UsageErrorCases[] = {
    {"cadence",
     {"bogus"},
     "cadence: unknown subcommand \"bogus\" (to play a folder: cadence play bogus)",
     "Usage: cadence [SUBCOMMAND]"},
    {"cadence", {"--bogus"}, "cadence play: Unknown option \"--bogus\"", "Usage: cadence play"},
    {"cadence",
     {"play", "--size", "64x36"},
     "cadence play: Unknown option \"--size\"",
     "Usage: cadence play"},
    {"cadence",
     {"play", "--samples", "9"},
     "cadence play: Invalid sample count \"9\": expected a whole number from 1 to 8",
     "Usage: cadence play"},
    {"cadence",
     {"play", "a", "b"},
     "cadence play: More than one FOLDER: \"a\" and \"b\"",
     "Usage: cadence play"},
    {"cadence",
     {"preview", "--fullscreen"},
     "cadence preview: Unknown option --fullscreen",
     "Usage: cadence preview"},
    {"cadence",
     {"--preview", "--size", "huge"},
     "cadence preview: Bad value for --size: huge (expected WxH, e.g. 1280x720)",
     "Usage: cadence preview"},
    {"cadence", {"export"}, "cadence export: No OUTPUT given", "Usage: cadence export"},
    {"cadence",
     {"export", "--fps", "0", "out"},
     "cadence export: Invalid frame rate \"0\": expected a whole number from 1 to 1000",
     "Usage: cadence export"},
    {"cadence",
     {"export", "a", "b", "c"},
     "cadence export: More than FOLDER and OUTPUT: \"a\", \"b\" and \"c\"",
     "Usage: cadence export"},
    {"cadence-export",
     {"--speed", "9", "out"},
     "cadence export: Unknown option \"--speed\"",
     "Usage: cadence export"},
    {"cadence",
     {"benchmark", "--size", "640"},
     "cadence benchmark: Invalid size \"640\": expected WxH, each from 1 to 16384 pixels, e.g. "
     "1280x720",
     "Usage: cadence benchmark"},
    {"cadence",
     {"benchmark", "--from", "8", "--to", "4"},
     "cadence benchmark: Invalid range: --from 8 is not before --to 4",
     "Usage: cadence benchmark"},
    {"cadence",
     {"benchmark", "--csv"},
     "cadence benchmark: --csv needs a value",
     "Usage: cadence benchmark"},
    {"cadence",
     {"benchmark", "--fps", "0"},
     "cadence benchmark: Invalid frame rate \"0\": expected a whole number from 1 to 1000",
     "Usage: cadence benchmark"},
    {"cadence",
     {"benchmark", "a", "b"},
     "cadence benchmark: More than one FOLDER: \"a\" and \"b\"",
     "Usage: cadence benchmark"},
    {"cadence", {"new"}, "cadence new: no FOLDER to create", "Usage: cadence new"},
    {"cadence",
     {"new", "demo", "--bpm", "fast"},
     "cadence new: --bpm takes a tempo from 1 to 1000, not fast",
     "Usage: cadence new"},
    {"cadence",
     {"new", "demo", "--length", "0"},
     "cadence new: --length takes a whole number of beats from 1 to 100000, not 0",
     "Usage: cadence new"},
    {"cadence",
     {"new", "a", "b"},
     "cadence new: one FOLDER only, not also b",
     "Usage: cadence new"},
    {"cadence", {"import"}, "cadence import: no FILE to import", "Usage: cadence import"},
    {"cadence",
     {"import", "cube.glb", "--scene", "first"},
     "cadence import: --scene takes a node id, not first",
     "Usage: cadence import"},
    {"cadence",
     {"import", "cube.glb", "--document"},
     "cadence import: --document needs a value",
     "Usage: cadence import"},
    {"cadence",
     {"benchmark", "--quality", "best"},
     "cadence benchmark: Invalid quality \"best\": the only preset is draft",
     "Usage: cadence benchmark"},
};

class UsageErrors : public ::testing::TestWithParam<UsageErrorCase> {};

TEST_P(UsageErrors, PrintTheProblemAndTheUsageOnStandardErrorAndExitWith2) {
    const UsageErrorCase& c = GetParam();
    CommandRun run = RunCommand(c.program, c.arguments);
    std::string line = Describe(c.program, c.arguments);
    // Status 2 is for a command line that is wrong; work that fails after a valid one gives 1, as
    // the Failures tests expect.
    EXPECT_EQ(run.result.exitStatus, 2) << line << "\n" << run.errors;
    // The newline joining the two parts means the problem must fill the whole first line and the
    // usage must follow at once. For "cadence export" the text has to begin "cadence export: No
    // OUTPUT given", with "Usage: cadence export" opening the second line. The usage is only a
    // prefix, so the rest of its line is free to change.
    EXPECT_EQ(run.errors.rfind(std::string(c.problem) + "\n" + c.usageStart, 0), 0u) << line << "\n"
                                                                                     << run.errors;
    // The check above already fixes the opening; this one also covers the rest of the text.
    EXPECT_FALSE(HasLogPrefix(run.errors)) << line << "\n" << run.errors;
    EXPECT_EQ(run.output, "") << line;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, UsageErrors, ::testing::ValuesIn(UsageErrorCases));

// There is no program field, because these rows all run cadence itself. The message may stand
// anywhere in standard error, so text around it is accepted, unlike in the usage errors.
struct FailureCase {
    std::vector<std::string> arguments;
    const char* message;
};

// A command line that is right but work that cannot be done: status 1.
const FailureCase FailureCases[] = {
    {{"play", "no-such-folder"}, "Cannot open the production folder no-such-folder"},
    {{"preview", "no-such-folder"}, "Cannot open the production folder no-such-folder"},
    {{"export", "no-such-folder", "--beat", "0", "still.png"},
     "Cannot open the production folder no-such-folder"},
    {{"benchmark", "no-such-folder"}, "Cannot open the production folder no-such-folder"},
};

class Failures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(Failures, ExitWith1AndSayWhy) {
    CommandRun run = RunCommand("cadence", GetParam().arguments);
    EXPECT_EQ(run.result.exitStatus, 1) << run.errors;
    EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
    // The arguments were valid, so printing the usage would point the user at the wrong cause.
    EXPECT_EQ(run.errors.find("Usage:"), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Failures, ::testing::ValuesIn(FailureCases));

TEST(CommandLine, VersionIsTheProjectsWithTheCommitOfACheckout) {
    CommandRun run = RunCommand("cadence", {"--version"});
    EXPECT_EQ(run.result.exitStatus, 0);
    // The match keeps iterators into the output string, so that string has to stay alive and
    // unchanged while the groups are read.
    std::smatch match;
    // The pattern must cover the whole output, so a second line or a missing final newline fails.
    // From "cadence 1.2.3 (commit 0123456789ab)" the first group is "1.2.3" and the second is the
    // bracketed commit with its leading space. It stops the test on failure because the groups are
    // read next.
    ASSERT_TRUE(std::regex_match(
        run.output, match,
        std::regex(R"(cadence ([0-9]+\.[0-9]+\.[0-9]+)( \(commit [0-9a-f]{12}\))?\n)")))
        << run.output;
    EXPECT_EQ(match[1].str(), CADENCE_PROJECT_VERSION);
    // Testing only for existence accepts both forms of .git, the usual folder and the file that a
    // git worktree has. Without it, the optional second group must be absent, so a commit printed
    // from a plain source tree fails as well.
    bool checkout = fs::exists(CADENCE_SOURCE_DIR "/.git");
    EXPECT_EQ(match[2].matched, checkout) << run.output;
}

}  // namespace
