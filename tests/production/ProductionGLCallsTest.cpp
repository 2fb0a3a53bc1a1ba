// The GL work of the production's frames: a steady frame sets no state that is
// already in effect, and passes with the same texts share one program.
#include <gtest/gtest.h>

#include "ProductionTest.h"
#include "animation/TimeListeners.h"
#include "graph/Document.h"
#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "render/RenderTargets.h"
#include "scene/MovieNode.h"
#include "support/GLCallLog.h"
#include "support/RedundantCalls.h"

namespace {

class ProductionGLCallsTest : public ProductionTest {
protected:
    static void RenderFrame(float timeInBeats) { RenderDemoFrame(timeInBeats); }
};

// A frame of each scene after a frame of the same scene (the frame before sets
// up what it leaves unknown to the count).
TEST_F(ProductionGLCallsTest, SteadyFramesSetNoStateAlreadyInEffect) {
    for (float beat : {8.0f, 20.5f, 44.0f, 76.0f, 100.0f, 112.0f}) {
        RenderFrame(beat - 0.5f);
        GLCallLog log;
        RenderFrame(beat - 0.25f);
        const size_t steadyFrom = log.Calls().size();
        RenderFrame(beat);
        ASSERT_GT(log.Calls().size(), steadyFrom) << "beat " << beat;
        RedundantCalls redundant = FindRedundantCalls(log.Calls(), steadyFrom);
        EXPECT_EQ(redundant.total, 0u) << "beat " << beat << ": " << redundant.Describe();
        // Nothing is compiled, linked or made in a steady frame.
        for (const char* function : {"glCompileShader", "glLinkProgram", "glGenVertexArrays",
                                     "glGenTextures", "glGenBuffers", "glGenFramebuffers"}) {
            size_t made = 0;
            for (size_t i = steadyFrom; i < log.Calls().size(); ++i)
                made += log.Calls()[i].rfind(std::string(function) + "(", 0) == 0;
            EXPECT_EQ(made, 0u) << function << " at beat " << beat;
        }
    }
}

// The materials of the production repeat their passes: fewer programs than users.
TEST_F(ProductionGLCallsTest, PassesWithTheSameTextsShareOneProgram) {
    RenderFrame(8.0f);
    const ProgramCache& programs = EngineServices::openGL->Programs();
    EXPECT_LT(programs.ProgramCount(), static_cast<size_t>(programs.UserCount()));
}

}  // namespace
