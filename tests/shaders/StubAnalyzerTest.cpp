/*
 * Feeds short stub texts to StubAnalyzer::FromText and compares the returned StubMetadata and the
 * captured log with the expected ones. A line that begins with a colon is read as a directive, and
 * other lines that are not blank become the body. A faulty directive is logged and reading goes on
 * with the next line, but a text that never gives an accepted name yields null. Many tests walk a
 * table of cases: each case reads its own text, and SCOPED_TRACE names the case when a check
 * fails.
 */
#include <gtest/gtest.h>

#include "shaders/StubAnalyzer.h"
#include "shaders/StubTestHelpers.h"

namespace {

// A logged message carries the name of the function that reported it, and the checks compare that
// name too. Renaming one of these analyzer functions therefore means changing the string here as
// well.
const char* const MetadataLine = "StubAnalyzer::AnalyzeMetadataLine";
const char* const TypeOfToken = "StubAnalyzer::TokenToType";
const char* const Global = "StubAnalyzer::AnalyzeGlobal";
const char* const Variable = "StubAnalyzer::AnalyzeVariable";

struct DiagnosticCase {
    const char* title;
    std::string line;  // the second line of a named stub, after CR LF
    // The complete expected log in order, not a subset: an extra message fails the case just as an
    // absent one does.
    std::vector<LoggedMessage> messages;
};

// The rows also pin the order of the checks. For ":global int gFoo" only the unrecognized name is
// reported, so the name is looked up before the type is read. For ":global int gTime" the name is
// known, so the bad type is reported first and the mismatch with the uniform's own type second.
// Quotes do not protect a word: a quoted "name" is no directive and a quoted "float" is no type,
// although the messages print both without their quotes.
const DiagnosticCase DiagnosticCases[] = {
    {"only a colon", ":", {{Error, MetadataLine, "line 2: Line empty."}}},
    {"colon and blanks", ": \t ", {{Error, MetadataLine, "line 2: Line empty."}}},
    {"reserved word",
     ":section x",
     {{Error, MetadataLine, "line 2: unknown metadata type 'section'."}}},
    {"directive in other case",
     ":Name \"x\"",
     {{Error, MetadataLine, "line 2: unknown metadata type 'Name'."}}},
    {"quoted directive",
     ":\"name\" \"x\"",
     {{Error, MetadataLine, "line 2: unknown metadata type 'name'."}}},
    {"comment as directive",
     ": // note",
     {{Error, MetadataLine, "line 2: unknown metadata type '// note'."}}},
    {"colon as directive", "::", {{Error, MetadataLine, "line 2: unknown metadata type ':'."}}},
    {"unquoted name",
     ":name x",
     {{Error, "StubAnalyzer::AnalyzeName", "line 2: Wrong syntax, use ':name \"<name>\"'"}}},
    {"name with a trailing comment",
     ":name \"x\" // c",
     {{Error, "StubAnalyzer::AnalyzeName", "line 2: Wrong syntax, use ':name \"<name>\"'"}}},
    {"name without a value",
     ":name",
     {{Error, "StubAnalyzer::AnalyzeName", "line 2: Wrong syntax, use ':name \"<name>\"'"}}},
    {"returns without a type",
     ":returns",
     {{Error, "StubAnalyzer::AnalyzeReturns",
       "line 2: Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'"}}},
    {"returns with a semicolon",
     ":returns vec4;",
     {{Error, "StubAnalyzer::AnalyzeReturns",
       "line 2: Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'"}}},
    {"returns an unknown type", ":returns int", {{Error, TypeOfToken, "line 2: Wrong type 'int'"}}},
    {"param without a name",
     ":param float",
     {{Error, "StubAnalyzer::AnalyzeParam", "line 2: Wrong syntax, use ':param <type> <name>'"}}},
    {"param of an unknown type",
     ":param int n",
     {{Error, TypeOfToken, "line 2: Wrong type 'int'"}}},
    {"quoted type", ":param \"float\" n", {{Error, TypeOfToken, "line 2: Wrong type 'float'"}}},
    {"input without a name", ":input vec3", {{Error, Variable, "line 2: Wrong syntax"}}},
    {"output without a name", ":output vec4", {{Error, Variable, "line 2: Wrong syntax"}}},
    {"input of an unknown type",
     ":input ivec2 uv",
     {{Error, TypeOfToken, "line 2: Wrong type 'ivec2'"}}},
    {"global without a name", ":global float", {{Error, Global, "line 2: Wrong syntax"}}},
    {"global in other case",
     ":global float gtime",
     {{Error, Global, "line 2: Unrecognized global uniform 'gtime'."}}},
    {"unknown global of an unknown type",
     ":global int gFoo",
     {{Error, Global, "line 2: Unrecognized global uniform 'gFoo'."}}},
    {"global of the wrong type",
     ":global vec3 gTime",
     {{Error, Global, "line 2: wrong type for global uniform 'gTime'."}}},
    {"texture global as float",
     ":global float gPPGauss",
     {{Error, Global, "line 2: wrong type for global uniform 'gPPGauss'."}}},
    {"global of an unknown type",
     ":global int gTime",
     {{Error, TypeOfToken, "line 2: Wrong type 'int'"},
      {Error, Global, "line 2: wrong type for global uniform 'gTime'."}}},
    {"name left open",
     ":section \"open",
     {{Error, "Shaders::GetNextQuote", "Unfinished quotemark in line 2."},
      {Error, MetadataLine, "line 2: unknown metadata type 'section'."}}},
};

// Puts each faulty line between a valid name and a body line. Finding both intact afterwards shows
// that the error stays within its own line. That matters for the row with the open quotemark,
// where the quote has to end with its line or it would swallow "body".
TEST(StubAnalyzer, ReportsFaultyLinesAndKeepsTheRest) {
    for (const DiagnosticCase& c : DiagnosticCases) {
        SCOPED_TRACE(c.title);
        LogCapture log;
        ExactText text(CrLfLines({":name \"s\"", c.line, "body"}));
        std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
        // A fatal check, because the lines below dereference the pointer. On failure it leaves the
        // whole test, so the remaining rows are not tried.
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->name, "s");
        // The input has no line break after "body" in its list of lines, yet the stored body ends
        // in one: the analyzer closes each body line with a single LF.
        EXPECT_EQ(metadata->body, "body\n");
        EXPECT_EQ(LoggedMessages(log), c.messages);
    }
}

// Complements the table above: besides being reported, these lines must leave no trace in the
// metadata. The name and return type set by the two lines before them have to survive as well.
TEST(StubAnalyzer, FaultyLinesAddNothing) {
    // Lines such as ":returns int" and ":param int n" are left out on purpose, since an unknown
    // type there is logged but still takes effect as VoidType; ReturnTypes and
    // ParamsKeepOrderTypeAndName cover that.
    std::string lines[] = {
        ":name x",      ":returns",      ":returns vec4;",      ":param float",      ":input vec3",
        ":output vec4", ":global float", ":global float gtime", ":global vec3 gTime"};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        LogCapture log;
        ExactText text(CrLfLines({":name \"s\"", ":returns vec2", line}));
        std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->name, "s");
        // Vec2Type differs from the VoidType a stub has by default, so a rejected ":returns" that
        // reset the type would be noticed here.
        EXPECT_EQ(metadata->returnType, Vec2Type);
        EXPECT_TRUE(metadata->params.empty());
        EXPECT_TRUE(metadata->globals.empty());
        EXPECT_TRUE(metadata->stageInputs.empty());
        EXPECT_TRUE(metadata->stageOutputs.empty());
        EXPECT_TRUE(metadata->body.empty());
    }
}

// Reads one well-formed stub with several kinds of directive at once and expects an empty log.
// Directives and body are told apart line by line, so the "SHADER {" block goes into the body as
// plain text, its indentation included.
TEST(StubAnalyzer, ReadsTheTintStub) {
    LogCapture log;
    ExactText text(CrLfLines({":name \"tint\"", ":returns vec4", ":param vec4 color",
                              ":param sampler2D image", ":global float gTime", "SHADER {",
                              "  return color * texture(image, vec2(gTime));", "}"}));
    std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->name, "tint");
    EXPECT_EQ(metadata->returnType, Vec4Type);
    ASSERT_EQ(metadata->params.size(), 2u);
    EXPECT_EQ(metadata->params[0].type, Vec4Type);
    // Parameter names are held through a pointer, hence the dereference; the names of globals
    // further down are plain strings.
    EXPECT_EQ(*metadata->params[0].name, "color");
    EXPECT_EQ(metadata->params[1].type, TextureType);
    EXPECT_EQ(*metadata->params[1].name, "image");
    ASSERT_EQ(metadata->globals.size(), 1u);
    EXPECT_EQ(metadata->globals[0].type, FloatType);
    EXPECT_EQ(metadata->globals[0].name, "gTime");
    EXPECT_EQ(metadata->globals[0].index, 0);
    EXPECT_EQ(metadata->body, "SHADER {\n  return color * texture(image, vec2(gTime));\n}\n");
    EXPECT_TRUE(log.Messages().empty());
}

// Pairs a ":returns" line with the type that must result from it.
struct ReturnCase {
    const char* line;  // empty: no ":returns" line
    int32_t returnType;
};

// Checks the mapping from type words to type codes and that the last ":returns" decides. The three
// sampler words all collapse to TextureType, and an unknown word gives VoidType instead of keeping
// the earlier type.
TEST(StubAnalyzer, ReturnTypes) {
    const ReturnCase cases[] = {
        {"", VoidType},
        {":returns void", VoidType},
        {":returns float", FloatType},
        {":returns vec2", Vec2Type},
        {":returns vec3", Vec3Type},
        {":returns vec4", Vec4Type},
        {":returns mat4", Mat4Type},
        {":returns sampler2D", TextureType},
        {":returns sampler2DMS", TextureType},
        {":returns sampler2DShadow", TextureType},
        {":returns int", VoidType},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.line);
        // The leading ":returns vec3" makes the VoidType rows meaningful: "void" and "int" must
        // actively replace Vec3Type, where a stub without it would show VoidType anyway.
        ExactText text(CrLfLines({":returns vec3", ":name \"s\"", c.line}));
        // The row with the empty line asks for the default type, so the text is replaced as a
        // whole; otherwise the leading ":returns vec3" would still be in it and the result would
        // be Vec3Type.
        if (c.line[0] == '\0') text = ExactText(":name \"s\"");
        std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->returnType, c.returnType);
    }
}

// Parameters are kept in the order of their lines, repeated names included, and the ":name" line
// may stand between them.
TEST(StubAnalyzer, ParamsKeepOrderTypeAndName) {
    LogCapture log;
    ExactText text(CrLfLines({":param float x;", ":param int n", ":param vec2 \"two words\" extra",
                              ":param mat4 m // comment", ":param float x", ":name \"s\"",
                              ":param sampler2DShadow shadowMap"}));
    std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
    ASSERT_NE(metadata, nullptr);
    std::vector<std::pair<int32_t, std::string>> params;
    for (const StubParam& param : metadata->params) params.push_back({param.type, *param.name});
    EXPECT_EQ(params, (std::vector<std::pair<int32_t, std::string>>{{FloatType, "x"},
                                                                    {VoidType, "n"},
                                                                    {Vec2Type, "two words"},
                                                                    {Mat4Type, "m"},
                                                                    {FloatType, "x"},
                                                                    {TextureType, "shadowMap"}}));
    // A repeated name shares one name object, which the parameter's slot takes over.
    EXPECT_EQ(metadata->params[0].name, metadata->params[4].name);
    // Only the unknown type is reported. The repeated "x", the word "extra" and the trailing
    // comment pass without a message.
    EXPECT_EQ(LoggedMessages(log),
              std::vector<LoggedMessage>({{Error, TypeOfToken, "line 2: Wrong type 'int'"}}));
}

// Inputs and outputs are interleaved in the text to show that each kind goes to its own list and
// keeps its order there. The second "normal" is kept, so duplicates are not merged.
TEST(StubAnalyzer, StageInputsAndOutputsKeepDeclarationOrder) {
    ExactText text(
        CrLfLines({":name \"s\"", ":input vec3 normal", ":output vec4 GBufferTargetA",
                   ":input vec2 uv ;", ":output vec4 GBufferTargetB", ":input vec3 normal"}));
    std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
    ASSERT_NE(metadata, nullptr);
    // Reduces the variables to pairs of type and name, which can be compared as a whole vector and
    // so check count, order and content together.
    auto pairs = [](const std::vector<StubVariable>& variables) {
        std::vector<std::pair<int32_t, std::string>> out;
        for (const StubVariable& variable : variables)
            out.push_back({variable.type, variable.name});
        return out;
    };
    EXPECT_EQ(pairs(metadata->stageInputs),
              (std::vector<std::pair<int32_t, std::string>>{
                  {Vec3Type, "normal"}, {Vec2Type, "uv"}, {Vec3Type, "normal"}}));
    EXPECT_EQ(pairs(metadata->stageOutputs),
              (std::vector<std::pair<int32_t, std::string>>{{Vec4Type, "GBufferTargetA"},
                                                            {Vec4Type, "GBufferTargetB"}}));
}

// A ":global" line with each field expected in the resulting StubGlobal.
struct GlobalCase {
    const char* line;
    int32_t type;
    const char* name;
    // Tied to the uniform's name, not to its place in the stub: each case declares a single
    // global, yet the expected values run from 0 to 30.
    int32_t index;
    bool multisample;
    bool shadow;
};

// The type code alone cannot tell the samplers apart, since they all become TextureType. The two
// flags carry the difference: sampler2DMS sets multisample, sampler2DShadow sets shadow, and plain
// sampler2D sets neither.
TEST(StubAnalyzer, GlobalsTakeTheirRowAndSamplerKind) {
    // Two rows also vary the spelling: a detached semicolon after the name is ignored, and a
    // quoted name is looked up without its quotes.
    const GlobalCase cases[] = {
        {":global float gTime", FloatType, "gTime", 0, false, false},
        {":global mat4 gTransformation ;", Mat4Type, "gTransformation", 5, false, false},
        {":global sampler2DShadow gSkylightTexture", TextureType, "gSkylightTexture", 9, false,
         true},
        {":global vec3 gSkylightColor", Vec3Type, "gSkylightColor", 13, false, false},
        {":global vec2 \"gPixelSize\"", Vec2Type, "gPixelSize", 20, false, false},
        {":global vec4 gAmbientColor", Vec4Type, "gAmbientColor", 22, false, false},
        {":global sampler2DMS gGBufferSourceA", TextureType, "gGBufferSourceA", 25, true, false},
        {":global sampler2D gPPGauss", TextureType, "gPPGauss", 28, false, false},
        {":global vec2 gPPGaussRelativeSize", Vec2Type, "gPPGaussRelativeSize", 30, false, false},
    };
    for (const GlobalCase& c : cases) {
        SCOPED_TRACE(c.line);
        LogCapture log;
        ExactText text(CrLfLines({":name \"s\"", c.line}));
        std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
        ASSERT_NE(metadata, nullptr);
        // Fatal, because globals[0] is read next and would be out of range in an empty list.
        ASSERT_EQ(metadata->globals.size(), 1u);
        const StubGlobal& global = metadata->globals[0];
        EXPECT_EQ(global.type, c.type);
        EXPECT_EQ(global.name, c.name);
        EXPECT_EQ(global.index, c.index);
        EXPECT_EQ(global.multisample, c.multisample);
        EXPECT_EQ(global.shadow, c.shadow);
        EXPECT_TRUE(log.Messages().empty());
    }
}

// Naming the same uniform twice yields two entries, so code that walks the globals has to expect
// repeats.
TEST(StubAnalyzer, RepeatedGlobalsAreKept) {
    ExactText text(CrLfLines({":name \"s\"", ":global float gTime", ":global float gTime"}));
    std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
    ASSERT_NE(metadata, nullptr);
    EXPECT_EQ(metadata->globals.size(), 2u);
}

// Settles what counts as a name and which of several names stays.
TEST(StubAnalyzer, NameRules) {
    struct Case {
        const char* title;
        std::string text;
        std::string name;
    };
    // An accepted name replaces the earlier one, while a rejected line leaves it alone. Escapes
    // are recognized but not resolved: in the text a\"b\\n the escaped quote does not end the
    // name, and the backslashes stay in the result. An empty quoted name still counts as a name,
    // so metadata is returned. A quote left open at the end of the text takes the rest as the
    // name.
    const Case cases[] = {
        {"later name wins", CrLfLines({":name \"first\"", ":name \"second\""}), "second"},
        {"rejected name keeps the earlier", CrLfLines({":name \"first\"", ":name second"}),
         "first"},
        {"escapes kept", ":name \"a\\\"b\\\\n\"", "a\\\"b\\\\n"},
        {"empty name", ":name \"\"", ""},
        {"blanks inside", ":name \"a b\t;c\"", "a b\t;c"},
        {"unfinished at the end", ":name \"open", "open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ExactText text(c.text);
        std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->name, c.name);
    }
}

// Without an accepted name the result is null, however good the other lines are. The log then ends
// with an error followed by a warning that repeats the whole source.
TEST(StubAnalyzer, StubWithoutNameYieldsNothing) {
    // The rows cover no name line at all, a rejected one, one that sits in a comment and is
    // therefore body text, and an empty text.
    const std::string texts[] = {
        CrLfLines({":returns vec4", ":param float x", ":global float gTime",
                   "SHADER { return vec4(x); }"}),
        CrLfLines({":name x", "body"}),
        "//! :name \"s\"",
        "",
    };
    for (const std::string& source : texts) {
        SCOPED_TRACE(source);
        LogCapture log;
        ExactText text(source);
        EXPECT_EQ(StubAnalyzer::FromText(text.View()), nullptr);
        std::vector<LoggedMessage> messages = LoggedMessages(log);
        // Other messages may come first, as for ":name x", whose syntax error is logged earlier.
        // The check is fatal because size() - 2 would wrap around for fewer than two messages.
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2],
                  (LoggedMessage{Error, "StubAnalyzer::FromText", "Shader stub has no name."}));
        EXPECT_EQ(messages.back(),
                  (LoggedMessage{Warning, "StubAnalyzer::FromText", "source:\n" + source}));
    }
}

// Body lines are copied with their leading and trailing blanks, lines holding nothing but blanks
// are dropped, and each kept line ends in LF whatever break the source used.
TEST(StubAnalyzer, BodyKeepsIndentationAndDropsBlankLines) {
    struct Case {
        const char* title;
        std::string text;
        std::string body;
    };
    // A directive counts only when the colon is the first thing of note on its line. After "//",
    // "//!" or a word, the ":param float" text is ordinary body and declares nothing.
    const Case cases[] = {
        {"CR LF", ":name \"s\"\r\n  SHADER {\r\n\r\n \t \r\n\treturn x;\r\n}\r\n",
         "  SHADER {\n\treturn x;\n}\n"},
        {"bare LF", "SHADER {\n    a;\n\n}", "SHADER {\n    a;\n}\n"},
        {"last line without break", "a\r\n:name \"s\"\r\n  b  ", "a\n  b  \n"},
        {"doc comment line is body", "//! :param float x\n:name \"s\"", "//! :param float x\n"},
        {"comment line is body", "// :param float x\n:name \"s\"", "// :param float x\n"},
        {"colon after a word is body", "x :param float y\n:name \"s\"", "x :param float y\n"},
        {"metadata only", ":name \"s\"\r\n:returns vec4", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A text without a name would yield null and no body to compare, so the name is added on a
        // line of its own at the end, where it contributes nothing to the body.
        ExactText text(c.text.find(":name") == std::string::npos ? c.text + "\n:name \"s\""
                                                                 : c.text);
        std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
        ASSERT_NE(metadata, nullptr);
        EXPECT_EQ(metadata->body, c.body);
        // Guards the rows that contain ":param float": they must not be copied to the body and
        // also be read as a parameter.
        EXPECT_TRUE(metadata->params.empty());
    }
}

// Lines are counted by carriage returns: with bare line feeds every line is line 1.
TEST(StubAnalyzer, MessagesNameLinesCountedByCarriageReturns) {
    struct Case {
        const char* title;
        std::string text;  // an empty line, a bad ":returns" and a wrong type, in that order
        // The expected line number for each of the three messages, in the order of the faults.
        int lines[3];
    };
    const Case cases[] = {
        {"bare LF", ":name \"s\"\n:\n:returns\n:param int x\n", {1, 1, 1}},
        {"CR LF, CR and blank lines",
         "\r\n:name \"s\"\r\n\r\n:\r:returns\r\r\n:param int x",
         {4, 5, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        LogCapture log;
        ExactText text(c.text);
        ASSERT_NE(StubAnalyzer::FromText(text.View()), nullptr);
        auto line = [](int number) { return "line " + std::to_string(number) + ": "; };
        EXPECT_EQ(
            LoggedMessages(log),
            std::vector<LoggedMessage>(
                {{Error, MetadataLine, line(c.lines[0]) + "Line empty."},
                 {Error, "StubAnalyzer::AnalyzeReturns",
                  line(c.lines[1]) + "Wrong syntax, use ':returns [void|float|vec2|vec3|vec4]'"},
                 {Error, TypeOfToken, line(c.lines[2]) + "Wrong type 'int'"}}));
    }
}

// Stub files come from outside: whatever their bytes, the analysis ends with
// messages or a body and stays inside the text.
TEST(StubAnalyzer, SurvivesHostileText) {
    // 1 << 20 is 1,048,576 bytes, long enough to expose recursion per character or quadratic
    // scanning.
    const size_t megabyte = 1 << 20;
    struct Case {
        const char* title;
        std::string text;
        // Whether the text still gives an accepted name, and with it whether metadata is expected.
        bool named;
    };
    std::string onlyColons;
    for (int i = 0; i < 1000; ++i) onlyColons += ":\r\n";
    // Literals with NUL bytes go through Bytes, because a std::string built from a plain literal
    // stops at the first NUL. A quote that is never closed still gives a name, even when its last
    // character is an escaped quote or a backslash. A lone slash after the name is no comment, so
    // it spoils the line and the stub stays unnamed.
    const Case cases[] = {
        {"NUL bytes", Bytes(":name \"a\0b\"\r\n\0body\0\r\n:param float x\0y"), true},
        {"invalid UTF-8", ":name \"\xff\xfe\"\r\n\xc3\x28 \xa0\xa1\r\n:param \xf0\x28 \xe2\x82",
         true},
        {"megabyte body line", ":name \"s\"\n" + std::string(megabyte, 'a'), true},
        {"megabyte metadata line", ":name \"s\"\n:param float " + std::string(megabyte, 'p'), true},
        {"megabyte quoted name", ":name \"" + std::string(megabyte, 'n') + "\"", true},
        {"megabyte of colons", std::string(megabyte, ':'), false},
        {"megabyte of quotes", ":name \"s\"\n" + std::string(megabyte, '"'), true},
        {"megabyte of backslashes in a quote", ":name \"" + std::string(megabyte, '\\'), true},
        {"unterminated quote at the end", ":name \"s\"\r\n:param float \"", true},
        {"escaped quote at the end", ":name \"s\\\"", true},
        {"backslash at the end", ":name \"s\\", true},
        {"only colon lines", onlyColons, false},
        {"only a colon", ":", false},
        {"only a quote", "\"", false},
        {"only slashes", "//", false},
        {"slash at the end", ":name \"s\" /", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        LogCapture log;
        ExactText text(c.text);
        std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
        // The result and the log have to agree: null comes with the message about the absent name,
        // and metadata comes without it.
        EXPECT_EQ(metadata != nullptr, c.named);
        EXPECT_EQ(log.Contains("Shader stub has no name."), !c.named);
    }
}

// NUL is an ordinary character to the analyzer: it ends neither a name, a line nor the text.
TEST(StubAnalyzer, NulBytesStayInNamesAndBody) {
    ExactText text(Bytes(":name \"a\0b\"\r\nx\0y\r\n:param float p\0q"));
    std::unique_ptr<StubMetadata> metadata = StubAnalyzer::FromText(text.View());
    ASSERT_NE(metadata, nullptr);
    // The explicit lengths are needed, as the constructor without one would stop at the NUL and
    // expect only "a".
    EXPECT_EQ(metadata->name, std::string("a\0b", 3));
    EXPECT_EQ(metadata->body, std::string("x\0y\n", 4));
    ASSERT_EQ(metadata->params.size(), 1u);
    EXPECT_EQ(*metadata->params[0].name, std::string("p\0q", 3));
}

// Each empty directive is reported with its own number, including the last line, which has no
// break. The two messages about the nameless stub follow, and the source is repeated with its CR
// LF intact.
TEST(StubAnalyzer, OnlyColonLinesReportEachLine) {
    LogCapture log;
    ExactText text(":\r\n:\r\n:");
    EXPECT_EQ(StubAnalyzer::FromText(text.View()), nullptr);
    EXPECT_EQ(
        LoggedMessages(log),
        std::vector<LoggedMessage>({{Error, MetadataLine, "line 1: Line empty."},
                                    {Error, MetadataLine, "line 2: Line empty."},
                                    {Error, MetadataLine, "line 3: Line empty."},
                                    {Error, "StubAnalyzer::FromText", "Shader stub has no name."},
                                    {Warning, "StubAnalyzer::FromText", "source:\n:\r\n:\r\n:"}}));
}

}  // namespace
