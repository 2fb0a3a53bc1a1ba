// The program cache: one program per pair of texts, counted users, the last
// release deletes, failures are not kept.
#include <gtest/gtest.h>

#include <string>

#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "support/GLCallLog.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace {

const std::string Vertex = "#version 430 core\nvoid main() { gl_Position = vec4(0.0); }\n";
const std::string Red =
    "#version 430 core\nout vec4 color;\nvoid main() { color = vec4(1, 0, 0, 1); }\n";
const std::string Green =
    "#version 430 core\nout vec4 color;\nvoid main() { color = vec4(0, 1, 0, 1); }\n";
const std::string Broken = "#version 430 core\nvoid main() { nothing here }\n";

class ProgramCacheTest : public GLServicesTest {
protected:
    ProgramCache& Cache() { return cache; }
    ProgramCache cache{*EngineServices::openGL};
};

}  // namespace

TEST_F(ProgramCacheTest, SameTextsShareOneProgramBuiltOnce) {
    GLCallLog log;
    const ShaderProgram* first = cache.Acquire(Vertex, Red);
    const ShaderProgram* second = cache.Acquire(Vertex, Red);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(second, first);
    EXPECT_EQ(log.Count("glCompileShader"), 2u);
    EXPECT_EQ(log.Count("glLinkProgram"), 1u);
    EXPECT_EQ(cache.ProgramCount(), 1u);
    EXPECT_EQ(cache.UsersOf(first->program), 2);
    EXPECT_EQ(cache.BuildCount(), 1);

    const ShaderProgram* other = cache.Acquire(Vertex, Green);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other->program, first->program);
    EXPECT_EQ(cache.ProgramCount(), 2u);
    EXPECT_EQ(cache.UserCount(), 3);
    cache.Release(first->program);
    cache.Release(first->program);
    cache.Release(other->program);
}

TEST_F(ProgramCacheTest, LastReleaseDeletesAndTheNextRequestBuildsAgain) {
    const unsigned program = cache.Acquire(Vertex, Red)->program;
    cache.Acquire(Vertex, Red);
    GLCallLog log;
    cache.Release(program);
    EXPECT_EQ(log.Count("glDeleteProgram"), 0u);
    EXPECT_EQ(cache.UsersOf(program), 1);
    cache.Release(program);
    EXPECT_EQ(log.CallsOf("glDeleteProgram"),
              (std::vector<std::string>{GLCall("glDeleteProgram", program)}));
    EXPECT_EQ(cache.ProgramCount(), 0u);
    cache.Release(program);  // no longer known: nothing happens
    EXPECT_EQ(log.Count("glDeleteProgram"), 1u);
    const ShaderProgram* again = cache.Acquire(Vertex, Red);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(log.Count("glLinkProgram"), 1u);
    cache.Release(again->program);
}

TEST_F(ProgramCacheTest, FailedBuildsAreNotKept) {
    allowDriverErrors = true;  // the driver reports the compile errors too
    LogCapture messages;
    EXPECT_EQ(cache.Acquire(Vertex, Broken), nullptr);
    EXPECT_EQ(cache.Acquire(Vertex, Broken), nullptr);
    EXPECT_EQ(cache.BuildCount(), 2);  // tried, and reported, each time
    EXPECT_EQ(cache.ProgramCount(), 0u);
    EXPECT_GE(messages.CountAt(Error), 2u);
}

TEST_F(ProgramCacheTest, NamesItDidNotMakeAreLeftAlone) {
    GLCallLog log;
    cache.Release(12345);
    EXPECT_TRUE(log.Calls().empty());
    EXPECT_EQ(cache.UsersOf(12345), 0);
}

// Builds beside the frames: passes asking for the same texts while a build is
// under way share it, and each gets the answer (and a share of the program)
// when it finishes; a program held already needs no build.
TEST_F(ProgramCacheTest, StartedBuildsOfTheSameTextsAreOneAndEachHolderGetsAShare) {
    GLCallLog log;
    std::shared_ptr<ProgramBuild> first = cache.Start(Vertex, Red);
    std::shared_ptr<ProgramBuild> second = cache.Start(Vertex, Red);
    EXPECT_EQ(second, first);
    EXPECT_EQ(log.Count("glLinkProgram"), 1u);
    EXPECT_EQ(cache.ProgramCount(), 0u);  // nothing is held before it finishes
    EXPECT_TRUE(cache.IsReady(*first));   // the driver's answer; it compiles in Start here
    const ShaderProgram* program = cache.Finish(*first);
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(cache.Finish(*second), program);
    EXPECT_EQ(cache.UsersOf(program->program), 2);
    EXPECT_EQ(cache.BuildCount(), 1);

    log.Clear();
    std::shared_ptr<ProgramBuild> held = cache.Start(Vertex, Red);
    EXPECT_NE(held, first);
    EXPECT_TRUE(cache.IsReady(*held));
    EXPECT_EQ(cache.Finish(*held), program);
    EXPECT_EQ(log.Count("glCompileShader"), 0u);
    EXPECT_EQ(cache.UsersOf(program->program), 3);
    for (int user = 0; user < 3; ++user) cache.Release(program->program);
}

// A build nobody finishes (a newer save took its place) leaves nothing behind,
// and the next request of its texts builds them anew.
TEST_F(ProgramCacheTest, ABuildLetGoUnfinishedIsDeleted) {
    GLCallLog log;
    std::shared_ptr<ProgramBuild> build = cache.Start(Vertex, Green);
    ASSERT_EQ(log.Count("glCreateProgram"), 1u);
    build.reset();
    EXPECT_EQ(log.Count("glDeleteProgram"), 1u);
    EXPECT_EQ(log.Count("glDeleteShader"), 2u);
    EXPECT_EQ(cache.ProgramCount(), 0u);
    EXPECT_EQ(cache.UserCount(), 0);

    log.Clear();
    build = cache.Start(Vertex, Green);
    EXPECT_EQ(log.Count("glLinkProgram"), 1u);
    const ShaderProgram* program = cache.Finish(*build);
    ASSERT_NE(program, nullptr);
    cache.Release(program->program);
}

// Every holder of a failed build hears the same failure; nothing is kept.
TEST_F(ProgramCacheTest, AFailedBuildAnswersEveryHolderWithItsFailure) {
    allowDriverErrors = true;  // the driver reports the compile error too
    LogCapture capture;
    std::shared_ptr<ProgramBuild> build = cache.Start(Vertex, Broken);
    std::shared_ptr<ProgramBuild> joined = cache.Start(Vertex, Broken);
    ShaderProgramFailure first, second;
    EXPECT_EQ(cache.Finish(*build, &first), nullptr);
    EXPECT_EQ(cache.Finish(*joined, &second), nullptr);
    EXPECT_EQ(first.step, ShaderProgramFailure::FragmentStage);
    EXPECT_EQ(second.step, ShaderProgramFailure::FragmentStage);
    EXPECT_FALSE(first.driverLog.empty());
    EXPECT_EQ(second.driverLog, first.driverLog);
    EXPECT_EQ(cache.ProgramCount(), 0u);
    EXPECT_EQ(capture.At(Warning).size(), 1u);  // "Fragment shader compilation failed.", once
}
