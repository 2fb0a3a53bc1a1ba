// Driver messages about a generated program, pointed back at the stub text the
// author wrote; each fault reported once; the passes left without a program.
#include <gtest/gtest.h>

#include <algorithm>

#include "graph/ValueNode.h"
#include "shaders/Pass.h"
#include "shaders/PassTestSupport.h"
#include "shaders/ShaderBuilder.h"
#include "shaders/ShaderErrorReport.h"
#include "shaders/StubTestHelpers.h"
#include "support/GLCallLog.h"
#include "support/GLTestContext.h"

namespace {

const char* const PositionVertex =
    ":name \"position\"\n:input vec3 aPosition\nSHADER {\n  gl_Position = vec4(aPosition, 1.0);\n}\n";
const char* const WhiteFragment =
    ":name \"white\"\n:output vec4 fragColor\nSHADER {\n  fragColor = vec4(1.0);\n}\n";

// Messages logged at Error, without their prefixes.
std::vector<std::string> ErrorTexts(const LogCapture& capture) {
    std::vector<std::string> texts;
    for (const LoggedMessage& message : LoggedMessages(capture))
        if (message.level == Error) texts.push_back(message.text);
    return texts;
}

bool AnyStartsWith(const std::vector<std::string>& texts, const std::string& start) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.rfind(start, 0) == 0; });
}

size_t CountContaining(const LogCapture& capture, const std::string& fragment) {
    size_t count = 0;
    for (const CapturedLog& log : capture.Messages())
        count += log.text.find(fragment) != std::string::npos;
    return count;
}

// Where a broken program's fault lies, and how the report must name it.
struct BrokenStubCase {
    const char* name;
    std::map<std::string, std::string> library;  // stubs of the library; "uber" if not given
    std::string vertexKey;  // a library stub, or empty for the document stub below
    std::string vertexText;
    std::string fragmentKey;
    std::string fragmentText;
    std::string expectedStart;  // a translated Error line starts with this
};

const BrokenStubCase BrokenStubCases[] = {
    {"SyntaxErrorInALibraryStub",
     {{"material/solid/solidPass-fragment",
       ":name \"solid\"\n:output vec4 fragColor\n\nSHADER {\n  float x = 1.0;;\n  fragColor = vec4(x) +;\n}\n"}},
     "",
     PositionVertex,
     "material/solid/solidPass-fragment",
     "",
     // line 6 of the file; Mesa points just past the "+".
     "engine/main/material/solid/solidPass-fragment.shader:6:"},
    {"SyntaxErrorInADocumentStub",
     {},
     "",
     PositionVertex,
     "",
     ":name \"glow\"\n:output vec4 fragColor\nSHADER {\n  fragColor = vec4(1.0) *;\n}\n",
     "demo.vtr: stub \"glow\" line 4:"},
    {"SyntaxErrorInTheUberStub",
     {{"uber",
       ":name \"uber\"\n// shared helpers\nfloat Half(float x) { return x * 0.5 }\nSHADER {\n}\n"}},
     "",
     PositionVertex,
     "",
     WhiteFragment,
     "engine/main/uber.shader:3:"},
    {"UndeclaredNameOnACarriageReturnLine",
     {},
     "",
     PositionVertex,
     "",
     ":name \"glow\"\r\n:output vec4 fragColor\r\nSHADER {\r\n\r\n  fragColor = vec4(missing);\r\n}\r\n",
     "demo.vtr: stub \"glow\" line 5:"},
    {"LinkErrorBetweenStages",
     {},
     "",
     ":name \"position\"\n:input vec3 aPosition\n:output vec3 tint\n"
     "SHADER {\n  tint = vec3(1.0);\n  gl_Position = vec4(aPosition, 1.0);\n}\n",
     "",
     ":name \"glow\"\n:output vec4 fragColor\n\n:input vec2 tint\n"
     "SHADER {\n  fragColor = vec4(tint, 0.0, 1.0);\n}\n",
     // the name on the ":input" line of the fragment stub
     "Can't link shader: demo.vtr: stub \"glow\" line 4:13: "},
};

void PrintTo(const BrokenStubCase& c, std::ostream* out) { *out << c.name; }

class BrokenStubs : public GLServicesTest, public ::testing::WithParamInterface<BrokenStubCase> {
protected:
    void SetUp() override {
        GLServicesTest::SetUp();
        allowDriverErrors = true;
    }

    StubNode* StubFor(StubLibraryScope& library, const std::string& key, const std::string& text) {
        if (!key.empty()) return library.Get(key);
        documentStubs.push_back(MakeStub(text));
        documentStubs.back()->document = "demo.vtr";
        return documentStubs.back().get();
    }

    std::vector<std::unique_ptr<StubNode>> documentStubs;
};

TEST_P(BrokenStubs, AreReportedAtTheLineTheAuthorWrote) {
    const BrokenStubCase& c = GetParam();
    StubLibraryScope library(c.library);
    Pass pass;
    pass.vertexShader.Connect(StubFor(library, c.vertexKey, c.vertexText));
    pass.fragmentShader.Connect(StubFor(library, c.fragmentKey, c.fragmentText));
    LogCapture capture;
    pass.Evaluate();
    ASSERT_FALSE(pass.HasProgram());
    std::vector<std::string> errors = ErrorTexts(capture);
    EXPECT_TRUE(AnyStartsWith(errors, c.expectedStart)) << ::testing::PrintToString(errors);
    // The messages the layers below promise are still there.
    EXPECT_NE(std::find(errors.begin(), errors.end(), "Missing shader compilation result."),
              errors.end());
    // Nothing is reported in the generated program's own numbering alone.
    for (const std::string& error : errors)
        EXPECT_EQ(error.rfind("0:", 0), std::string::npos) << error;
    EXPECT_EQ(ShaderErrorReport::Instance().PassesWithoutProgram(), 1u);

    // A second pass of the same texts meets the same fault: one short line, no compiling.
    Pass again;
    again.SetName("again");
    again.vertexShader.Connect(pass.vertexShader.Get());
    again.fragmentShader.Connect(pass.fragmentShader.Get());
    LogCapture repeatCapture;
    GLCallLog calls;
    again.Evaluate();
    EXPECT_FALSE(again.HasProgram());
    std::vector<std::string> repeat = ErrorTexts(repeatCapture);
    ASSERT_EQ(repeat.size(), 1u) << ::testing::PrintToString(repeat);
    EXPECT_NE(repeat[0].find("pass \"again\" has no program: the same shader error as the pass of"),
              std::string::npos)
        << repeat[0];
    EXPECT_EQ(calls.Count("glCompileShader"), 0u);
    EXPECT_EQ(ShaderErrorReport::Instance().PassesWithoutProgram(), 2u);
}

INSTANTIATE_TEST_SUITE_P(ShaderErrorReport, BrokenStubs, ::testing::ValuesIn(BrokenStubCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The column of the driver's message is kept: body lines are copied unchanged.
TEST_F(BrokenStubs, KeepsTheDriversColumnInABodyLine) {
    StubLibraryScope library;
    Pass pass;
    pass.vertexShader.Connect(StubFor(library, "", PositionVertex));
    pass.fragmentShader.Connect(StubFor(
        library, "",
        ":name \"glow\"\n:output vec4 fragColor\nSHADER {\n  fragColor = vec4(undeclaredName);\n}\n"));
    LogCapture capture;
    pass.Evaluate();
    ASSERT_FALSE(pass.HasProgram());
    std::string generated = pass.fragmentSource->text;
    std::vector<std::string> generatedLines = Lines(generated);
    auto bodyLine = std::find(generatedLines.begin(), generatedLines.end(),
                              "  fragColor = vec4(undeclaredName);");
    ASSERT_NE(bodyLine, generatedLines.end());
    std::vector<std::string> errors = ErrorTexts(capture);
    auto translated = std::find_if(errors.begin(), errors.end(), [](const std::string& text) {
        return text.rfind("demo.vtr: stub \"glow\" line 4:", 0) == 0;
    });
    ASSERT_NE(translated, errors.end()) << ::testing::PrintToString(errors);
    // Mesa counts columns from 1 at the start of the line, as the stub's line has them.
    size_t column =
        std::stoul(translated->substr(std::string("demo.vtr: stub \"glow\" line 4:").size()));
    EXPECT_GE(column, 3u);
    EXPECT_LE(column, bodyLine->size() + 1);
    EXPECT_NE(translated->find("undeclaredName"), std::string::npos) << *translated;
}

TEST_F(BrokenStubs, AMismatchInTheGeneratedMainIsNamedAsSuch) {
    StubLibraryScope library;
    Pass pass;
    pass.vertexShader.Connect(StubFor(library, "", PositionVertex));
    StubNode* colour =
        StubFor(library, "", ":name \"colour\"\n:returns vec3\nSHADER {\n  return vec3(1.0);\n}\n");
    StubNode* output = StubFor(
        library, "",
        ":name \"out\"\n:param float level\n:output vec4 fragColor\nSHADER {\n  fragColor = vec4(level);\n}\n");
    ASSERT_TRUE(output->FindParameterSlot("level")->Connect(colour));
    pass.fragmentShader.Connect(output);
    LogCapture capture;
    pass.Evaluate();
    ASSERT_FALSE(pass.HasProgram());
    std::vector<std::string> errors = ErrorTexts(capture);
    EXPECT_TRUE(AnyStartsWith(errors, "generated main, fragment shader line "))
        << ::testing::PrintToString(errors);
    bool namesTheCall = std::any_of(errors.begin(), errors.end(), [](const std::string& text) {
        return text.find("(the call of demo.vtr: stub \"out\")") != std::string::npos;
    });
    EXPECT_TRUE(namesTheCall) << ::testing::PrintToString(errors);
}

TEST_F(BrokenStubs, TheSameFailureIsReportedInFullOnce) {
    StubLibraryScope library;
    const std::string broken =
        ":name \"glow\"\n:output vec4 fragColor\nSHADER {\n  fragColor = vec4(1.0) *;\n}\n";
    Pass first, second, third;
    for (Pass* pass : {&first, &second}) {
        pass->vertexShader.Connect(StubFor(library, "", PositionVertex));
        pass->fragmentShader.Connect(StubFor(library, "", broken));
    }
    third.vertexShader.Connect(StubFor(library, "", PositionVertex));
    third.fragmentShader.Connect(StubFor(library, "", WhiteFragment));

    LogCapture capture;
    first.Evaluate();
    ASSERT_FALSE(first.HasProgram());
    size_t afterFirst = capture.Messages().size();
    GLCallLog calls;
    second.Evaluate();
    third.Evaluate();
    EXPECT_FALSE(second.HasProgram());
    EXPECT_TRUE(third.HasProgram());

    EXPECT_EQ(CountContaining(capture, "Generated fragment shader of the "), 1u);
    EXPECT_EQ(CountContaining(capture, "#version 430 core"), 1u) << "the text goes out once";
    EXPECT_EQ(CountContaining(capture, "demo.vtr: stub \"glow\" line 4:"), 1u);
    // The repeat: one short Error line naming the pass, nothing compiled for it.
    std::vector<std::string> repeat;
    for (size_t i = afterFirst; i < capture.Messages().size(); ++i)
        if (capture.Messages()[i].level == Error) repeat.push_back(capture.Messages()[i].text);
    ASSERT_EQ(repeat.size(), 1u) << ::testing::PrintToString(repeat);
    EXPECT_NE(repeat[0].find("pass of stub \"position\" and stub \"glow\" has no program: the same "
                             "shader error as the pass of stub \"position\" and stub \"glow\", "
                             "reported above"),
              std::string::npos)
        << repeat[0];
    EXPECT_EQ(calls.Count("glCompileShader"), 2u) << "only the good pass compiles";

    EXPECT_EQ(ShaderErrorReport::Instance().Summary(),
              "2 passes have no program: pass of stub \"position\" and stub \"glow\" (2 passes)");
    // A pass that goes, or mends, leaves the list.
    first.fragmentShader.Get()->source.SetDefault(WhiteFragment);
    first.Evaluate();
    EXPECT_TRUE(first.HasProgram());
    EXPECT_EQ(ShaderErrorReport::Instance().Summary(),
              "1 pass has no program: pass of stub \"position\" and stub \"glow\"");
}

TEST_F(BrokenStubs, NamedPassesAreListedByName) {
    StubLibraryScope library;
    auto pass = std::make_unique<Pass>();
    pass->SetName("floor");
    pass->vertexShader.Connect(StubFor(library, "", PositionVertex));
    pass->fragmentShader.Connect(StubFor(library, "", ":name \"bad\"\nSHADER {\n  nonsense;\n}\n"));
    pass->Evaluate();
    EXPECT_EQ(ShaderErrorReport::Instance().Summary(), "1 pass has no program: pass \"floor\"");
    pass.reset();
    EXPECT_EQ(ShaderErrorReport::Instance().Summary(), "");
}

// The list of passes without a program keeps the order in which they failed,
// whatever passes mend, fail again or go in between, and however many of them.
TEST_F(BrokenStubs, PassesWithoutProgramKeepTheOrderTheyFailedIn) {
    constexpr size_t Count = 40;
    std::vector<std::unique_ptr<Pass>> passes;
    for (size_t i = 0; i < Count; ++i) {
        passes.push_back(std::make_unique<Pass>());
        passes.back()->SetName("p" + std::to_string(i));
    }
    std::vector<const Pass*> expected;  // what the report must list, in order
    auto note = [&](size_t index, bool hasProgram) {
        const Pass* pass = passes[index].get();
        ShaderErrorReport::Instance().NoteProgram(*pass, hasProgram);
        auto found = std::find(expected.begin(), expected.end(), pass);
        if (hasProgram && found != expected.end()) expected.erase(found);
        if (!hasProgram && found == expected.end()) expected.push_back(pass);
    };
    auto expectedSummary = [&] {
        if (expected.empty()) return std::string();
        std::string summary = std::to_string(expected.size()) +
                              (expected.size() == 1 ? " pass has" : " passes have") +
                              " no program: ";
        for (size_t i = 0; i < expected.size(); ++i)
            summary += (i > 0 ? "; pass \"" : "pass \"") + expected[i]->GetName() + "\"";
        return summary;
    };
    auto check = [&](const std::string& step) {
        EXPECT_EQ(ShaderErrorReport::Instance().Summary(), expectedSummary()) << step;
        EXPECT_EQ(ShaderErrorReport::Instance().PassesWithoutProgram(), expected.size()) << step;
    };

    // Fail in a scrambled order, twice each (the second changes nothing).
    for (size_t i = 0; i < Count; ++i) note((i * 7) % Count, false);
    for (size_t i = 0; i < Count; ++i) note((i * 13) % Count, false);
    check("all failed");
    // Most mend, from the middle outwards, so that holes gather and are closed.
    for (size_t i = 0; i < Count - 5; ++i) {
        note((Count / 2 + i * 11) % Count, true);
        check("mended " + std::to_string(i));
    }
    // Mended ones fail again (they go last), listed ones fail again (they stay put).
    for (size_t i = 0; i < Count; i += 3) {
        note(i, false);
        check("failed again " + std::to_string(i));
    }
    // A pass that goes leaves the list; so does one that mends twice.
    for (size_t i = 0; i < Count; i += 2) {
        ShaderErrorReport::Instance().Forget(*passes[i]);
        note(i, true);
        check("forgotten " + std::to_string(i));
    }
    for (size_t i = 1; i < Count; i += 2) note(i, true);
    check("all mended");
    note(3, false);
    check("one failed after all mended");
}

// Kinds are named in the order each first failed, and counted, after holes too.
TEST_F(BrokenStubs, KindsOfPassesWithoutProgramAreCountedInFirstFailedOrder) {
    std::vector<std::unique_ptr<Pass>> passes;
    for (const char* name : {"a", "b", "a", "c", "b", "a"}) {
        passes.push_back(std::make_unique<Pass>());
        passes.back()->SetName(name);
        ShaderErrorReport::Instance().NoteProgram(*passes.back(), false);
    }
    EXPECT_EQ(ShaderErrorReport::Instance().Summary(),
              "6 passes have no program: pass \"a\" (3 passes); pass \"b\" (2 passes); pass \"c\"");
    // The first "a" and "b" mend: "a" still leads, its first failure being the third pass.
    ShaderErrorReport::Instance().NoteProgram(*passes[0], true);
    ShaderErrorReport::Instance().NoteProgram(*passes[1], true);
    passes[3].reset();
    EXPECT_EQ(ShaderErrorReport::Instance().Summary(),
              "3 passes have no program: pass \"a\" (2 passes); pass \"b\"");
}

// Blank lines, metadata lines and carriage returns between body lines: each
// generated body line still names the line of the stub it was copied from.
TEST(ShaderLineMap, HasOneOriginPerGeneratedLine) {
    StubLibraryScope library(
        {{"uber", ":name \"uber\"\r\n\r\nfloat One() { return 1.0; }\r\nSHADER {\r\n}\r\n"},
         {"glow",
          ":name \"glow\"\n\n:output vec4 fragColor\nSHADER {\n\n  fragColor = vec4(One());\r}\n"}});
    library.Get("uber")->Evaluate();
    library.Get("glow")->Evaluate();
    std::unique_ptr<ShaderSource> source = ShaderBuilder::FromStub(library.Get("glow"), false);
    ASSERT_NE(source, nullptr);
    std::vector<std::string> lines = Lines(source->text);
    ASSERT_EQ(source->lineMap.LineCount(), lines.size());
    auto originOf = [&](const std::string& line) -> const GeneratedLineOrigin* {
        auto found = std::find(lines.begin(), lines.end(), line);
        return found == lines.end()
                   ? nullptr
                   : source->lineMap.Find(static_cast<int32_t>(found - lines.begin() + 1));
    };
    const GeneratedLineOrigin* helper = originOf("float One() { return 1.0; }");
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->kind, GeneratedLineKind::StubBody);
    EXPECT_EQ(source->lineMap.Stub(helper->stub)->Describe(helper->position.line, 5),
              "engine/main/uber.shader:3:5");
    const GeneratedLineOrigin* body = originOf("  fragColor = vec4(One());");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(source->lineMap.Stub(body->stub)->Describe(body->position.line, 0),
              "engine/main/glow.shader:6");
    EXPECT_EQ(originOf("}")->kind,
              GeneratedLineKind::StubBody);  // the stub's own brace comes first
    const GeneratedLineOrigin* output = originOf("out vec4 fragColor;");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(source->lineMap.Stub(output->stub)
                  ->Describe(output->position.line, output->position.column),
              "engine/main/glow.shader:3:14");
    EXPECT_EQ(originOf("void main() {")->kind, GeneratedLineKind::Main);
}

// Other drivers write their locations differently; all come out the same way.
struct DriverFormatCase {
    const char* name;
    std::string log;  // about generated line 5, column 3 where the driver gives one
    std::string expected;
};

class DriverFormats : public ::testing::TestWithParam<DriverFormatCase> {};

TEST_P(DriverFormats, AreTranslated) {
    StubLibraryScope library(std::map<std::string, std::string>{
        {"effects/glow",
         ":name \"glow\"\n:output vec4 fragColor\nSHADER {\n  fragColor = vec4(1.0);\n}\n"}});
    library.Get("effects/glow")->Evaluate();
    std::unique_ptr<ShaderSource> source =
        ShaderBuilder::FromStub(library.Get("effects/glow"), false);
    ASSERT_NE(source, nullptr);
    // Line 5 of the generated text must be the stub's body line 4 for the cases to hold.
    std::vector<std::string> lines = Lines(source->text);
    ASSERT_GT(lines.size(), 10u);
    int32_t bodyLine = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "  fragColor = vec4(1.0);") bodyLine = static_cast<int32_t>(i + 1);
    ASSERT_GT(bodyLine, 0);
    std::string log = GetParam().log;
    for (size_t at; (at = log.find("LINE")) != std::string::npos;)
        log.replace(at, 4, std::to_string(bodyLine));
    std::vector<std::string> translated = ShaderErrors::Translate(log, *source, "fragment");
    ASSERT_EQ(translated.size(), 1u) << ::testing::PrintToString(translated);
    EXPECT_EQ(translated[0], GetParam().expected);
}

const DriverFormatCase DriverFormatCases[] = {
    {"Mesa", "0:LINE(3): error: `x' undeclared\n",
     "engine/main/effects/glow.shader:4:3: error: `x' undeclared"},
    {"Nvidia", "0(LINE) : error C1008: undefined variable \"x\"\n",
     "engine/main/effects/glow.shader:4: error C1008: undefined variable \"x\""},
    {"ErrorPrefixed", "ERROR: 0:LINE: 'x' : undeclared identifier\n",
     "engine/main/effects/glow.shader:4: error: 'x' : undeclared identifier"},
    {"NoLocation", "error: something went wrong\n", "error: something went wrong"},
    {"FirstLine", "0:1(1): error: bad version\n",
     "generated declarations, fragment shader line 1:1: error: bad version"},
    {"PastTheEnd", "0:9999(2): error: what\n",
     "generated fragment shader line 9999:2: error: what"},
};

INSTANTIATE_TEST_SUITE_P(ShaderErrorReport, DriverFormats, ::testing::ValuesIn(DriverFormatCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
