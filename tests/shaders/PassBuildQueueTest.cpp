// Programs built beside the frames, on the real driver: two passes built from
// one library stub ("tint") draw the window's two halves; a save of the stub
// keeps both drawing their old programs until every new build is complete,
// then both switch at one frame start. The test stands in for the driver's
// answer to "is the build complete" to hold builds under way over frames.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "shaders/PassBuildQueue.h"
#include "shaders/PassDrawing.h"
#include "shaders/PassTestSupport.h"
#include "shaders/StubTestHelpers.h"
#include "support/GLCallLog.h"
#include "support/LogCapture.h"

namespace {

const char* const PositionVertex =
    ":name \"position\"\n:input vec3 aPosition\nSHADER {\n  gl_Position = vec4(aPosition, 1.0);\n}\n";

std::string Tint(const std::string& colour) {
    return ":name \"tint\"\n:returns vec4\nSHADER {\n  return " + colour + ";\n}\n";
}
const std::string RedTint = Tint("vec4(1.0, 0.0, 0.0, 1.0)");
const std::string GreenTint = Tint("vec4(0.0, 1.0, 0.0, 1.0)");
const std::string BlueTint = Tint("vec4(0.0, 0.0, 1.0, 1.0)");
const std::string BrokenTint = Tint("vec4(1.0, 0.0, 0.0)");  // too few components

// The left half shows the tint, the right half the tint at half strength.
const char* const LeftFragment =
    ":name \"left\"\n:param vec4 tint\n:output vec4 fragColor\nSHADER {\n  fragColor = tint;\n}\n";
const char* const RightFragment =
    ":name \"right\"\n:param vec4 tint\n:output vec4 fragColor\n"
    "SHADER {\n  fragColor = vec4(tint.rgb * 0.5, 1.0);\n}\n";

struct Halves {
    Pixel left, right;
};
const Halves RedHalves{{255, 0, 0, 255}, {128, 0, 0, 255}};
const Halves GreenHalves{{0, 255, 0, 255}, {0, 128, 0, 255}};
const Halves BlueHalves{{0, 0, 255, 255}, {0, 0, 128, 255}};

std::ostream& operator<<(std::ostream& out, const Halves& halves) {
    return out << halves.left << " | " << halves.right;
}

bool Near(const Pixel& a, const Pixel& b) {
    auto near = [](int x, int y) { return x - y <= 1 && y - x <= 1; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b);
}

// Whether a frame shows the expected picture on both halves (half strength
// may round either way).
::testing::AssertionResult Shows(const Halves& shown, const Halves& expected) {
    if (Near(shown.left, expected.left) && Near(shown.right, expected.right))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << shown << ", expected " << expected;
}

class PassBuildQueueTest : public GLServicesTest {
protected:
    void SetUp() override {
        GLServicesTest::SetUp();
        if (HasFatalFailure()) return;
        gl = EngineServices::openGL;
        // The path under test needs the extension; llvmpipe has it.
        ASSERT_TRUE(gl->ParallelShaderCompile()) << "the driver offers no parallel shader compiles";
        gl->Programs().SetKeepLastProgram(true);  // as the preview runs
        queue.SetReadyCheck([this](Pass&) { return !held; });
        quad = std::make_unique<QuadMesh>();
        left = MakePass(LeftFragment);
        right = MakePass(RightFragment);
    }
    void TearDown() override {
        queue.SetReadyCheck(nullptr);
        passes.clear();  // leaves the queue before the services go
        if (gl) {
            gl->Programs().SetKeepLastProgram(false);
            gl->AllowParallelShaderCompile(true);
        }
        GLServicesTest::TearDown();
    }

    Pass* MakePass(const char* fragmentText) {
        passes.push_back(std::make_unique<Pass>());
        Pass& pass = *passes.back();
        stubs.push_back(MakeStub(PositionVertex));
        pass.vertexShader.Connect(stubs.back().get());
        stubs.push_back(MakeStub(fragmentText));
        EXPECT_TRUE(stubs.back()->FindParameterSlot("tint")->Connect(library.Get("tint")));
        pass.fragmentShader.Connect(stubs.back().get());
        pass.faceMode.SetDefault(0.5f);
        return &pass;
    }

    // One frame as the engine draws it: the queue first, then each pass on its half.
    Halves Frame() {
        queue.Update();
        const int width = GLTestContext::WindowWidth, height = GLTestContext::WindowHeight;
        gl->BindFrameBuffer(0);
        gl->SetViewport(0, 0, width, height, 0.0f, 1.0f);
        gl->Clear(true, true, 0);
        int x = 0;
        for (Pass* pass : {left, right}) {
            gl->SetViewportRect(x, 0, width / 2, height);
            pass->Evaluate();
            if (pass->HasProgram()) {
                pass->Apply(globals);
                quad->mesh->Draw(pass->attributes, 1, PrimitiveTriangles);
            }
            x += width / 2;
        }
        return {ReadPixel(width / 4, height / 2), ReadPixel(3 * width / 4, height / 2)};
    }

    PassBuildQueue& queue = PassBuildQueue::Instance();
    OpenGLAPI* gl = nullptr;
    bool held = false;  // whether the driver is said to be still building
    StubLibraryScope library{{{"tint", RedTint}}};
    std::vector<std::unique_ptr<StubNode>> stubs;
    std::vector<std::unique_ptr<Pass>> passes;
    std::unique_ptr<QuadMesh> quad;
    GlobalUniforms globals;
    Pass* left = nullptr;
    Pass* right = nullptr;
};

}  // namespace

// Frames drawn while the builds are under way show the old picture; the first
// frame after both are complete shows the new one; none shows half of each.
TEST_F(PassBuildQueueTest, EveryPassOfASaveSwitchesAtTheSameFrameStart) {
    ASSERT_TRUE(Shows(Frame(), RedHalves));
    held = true;
    library.SetSource("tint", GreenTint);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(Shows(Frame(), RedHalves)) << "frame " << frame << " while building";
        ASSERT_EQ(queue.WaitingCount(), 2u);
    }
    std::vector<PassBuildQueue::BuildTime> underWay = queue.UnderWay();
    ASSERT_EQ(underWay.size(), 2u);
    EXPECT_EQ(underWay[0].pass, "pass of stub \"position\" and stub \"left\"");
    EXPECT_EQ(underWay[1].pass, "pass of stub \"position\" and stub \"right\"");

    // Only one build is complete: still nothing switches.
    queue.SetReadyCheck([this](Pass& pass) { return &pass == left; });
    EXPECT_TRUE(Shows(Frame(), RedHalves));

    queue.SetReadyCheck([](Pass&) { return true; });
    EXPECT_TRUE(Shows(Frame(), GreenHalves));
    EXPECT_TRUE(Shows(Frame(), GreenHalves));
    EXPECT_EQ(queue.WaitingCount(), 0u);
    ASSERT_EQ(queue.LastSwitch().size(), 2u);
    for (const PassBuildQueue::BuildTime& build : queue.LastSwitch()) {
        EXPECT_FALSE(build.failed) << build.pass;
        EXPECT_GE(build.milliseconds, 0.0) << build.pass;
    }
    EXPECT_EQ(gl->Programs().ProgramCount(), 2u);  // the red programs went with their last user
}

// A save that does not build changes nothing but the report: the old programs
// go on drawing, and the fault is logged as a build at once would log it.
TEST_F(PassBuildQueueTest, AFailedBuildLeavesTheOldProgramsDrawing) {
    allowDriverErrors = true;  // the driver reports the compile errors too
    ASSERT_TRUE(Shows(Frame(), RedHalves));
    const unsigned leftProgram = left->program, rightProgram = right->program;
    held = true;
    LogCapture capture;
    library.SetSource("tint", BrokenTint);
    EXPECT_TRUE(Shows(Frame(), RedHalves));
    EXPECT_TRUE(capture.At(Error).empty()) << "nothing is reported before the build is complete";
    held = false;
    EXPECT_TRUE(Shows(Frame(), RedHalves));
    EXPECT_EQ(left->program, leftProgram);
    EXPECT_EQ(right->program, rightProgram);
    EXPECT_TRUE(capture.Contains("Fragment shader compilation failed."));
    EXPECT_TRUE(capture.Contains("Missing shader compilation result."));
    ASSERT_EQ(queue.LastSwitch().size(), 2u);
    EXPECT_TRUE(queue.LastSwitch()[0].failed);
    EXPECT_TRUE(queue.LastSwitch()[1].failed);

    // The fix builds and switches as any save does.
    library.SetSource("tint", BlueTint);
    EXPECT_TRUE(Shows(Frame(), BlueHalves));
}

// A second save while the first one's builds are under way takes their place:
// the first save's programs never draw, and are deleted unused.
TEST_F(PassBuildQueueTest, ASecondSaveSupersedesTheBuildsUnderWay) {
    ASSERT_TRUE(Shows(Frame(), RedHalves));
    held = true;
    library.SetSource("tint", GreenTint);
    EXPECT_TRUE(Shows(Frame(), RedHalves));
    GLCallLog calls;
    library.SetSource("tint", BlueTint);
    EXPECT_TRUE(Shows(Frame(), RedHalves));
    EXPECT_EQ(queue.WaitingCount(), 2u);
    EXPECT_EQ(calls.Count("glDeleteProgram"), 2u);  // the green builds, let go unfinished
    held = false;
    EXPECT_TRUE(Shows(Frame(), BlueHalves));
    EXPECT_EQ(gl->Programs().ProgramCount(), 2u);
}

// A save back to the texts the passes draw with (an edit undone before its
// builds were complete) needs no build: the programs held are taken again.
TEST_F(PassBuildQueueTest, ASaveBackToTheTextsDrawingNowCompilesNothing) {
    ASSERT_TRUE(Shows(Frame(), RedHalves));
    const unsigned leftProgram = left->program, rightProgram = right->program;
    held = true;
    library.SetSource("tint", GreenTint);
    EXPECT_TRUE(Shows(Frame(), RedHalves));
    GLCallLog calls;
    library.SetSource("tint", RedTint);
    held = false;
    EXPECT_TRUE(Shows(Frame(), RedHalves));
    EXPECT_EQ(calls.Count("glCompileShader"), 0u);
    EXPECT_EQ(queue.WaitingCount(), 0u);
    EXPECT_EQ(left->program, leftProgram);
    EXPECT_EQ(right->program, rightProgram);
    EXPECT_EQ(gl->Programs().ProgramCount(), 2u);
}

// On a driver without parallel compiles (the layer told to answer as one) a
// change rebuilds at the pass's next draw, waited for, as it always did.
TEST_F(PassBuildQueueTest, WithoutParallelCompilesAChangeRebuildsAtTheNextDraw) {
    ASSERT_TRUE(Shows(Frame(), RedHalves));
    gl->AllowParallelShaderCompile(false);
    EXPECT_FALSE(gl->ParallelShaderCompile());
    held = true;  // not asked: nothing waits
    library.SetSource("tint", GreenTint);
    GLCallLog calls;
    EXPECT_TRUE(Shows(Frame(), GreenHalves));
    EXPECT_EQ(calls.Count("glLinkProgram"), 2u);
    EXPECT_EQ(queue.WaitingCount(), 0u);
}

// While gathering (a production loading) every pass defers its first build
// and all are finished together, each logging its lines as a build at once does.
TEST_F(PassBuildQueueTest, GatheredBuildsFinishTogetherInTheOrderTheyStarted) {
    LogCapture capture;
    queue.SetReadyCheck(nullptr);
    queue.StartGathering();
    left->Evaluate();
    right->Evaluate();
    EXPECT_FALSE(left->HasProgram());
    EXPECT_FALSE(right->HasProgram());
    EXPECT_EQ(queue.WaitingCount(), 2u);
    queue.FinishGathered();
    EXPECT_FALSE(queue.Gathering());
    EXPECT_TRUE(left->HasProgram());
    EXPECT_TRUE(right->HasProgram());
    std::vector<std::string> passLines;
    for (const LoggedMessage& message : LoggedMessages(capture))
        if (message.function == "Pass::Operate") passLines.push_back(message.text);
    EXPECT_EQ(passLines, (std::vector<std::string>{
                             "Building render pipeline...", "Building shader program...",
                             "Building render pipeline...", "Building shader program..."}));
    EXPECT_TRUE(Shows(Frame(), RedHalves));
}
