// The production's shader stubs: the engine finds every stub it requires,
// each analyses without a message, and the programs the engine builds from
// them compile and link on the real driver.
#include <gtest/gtest.h>

#include "ProductionTest.h"
#include "render/EngineServices.h"
#include "graph/ValueNode.h"
#include "shaders/BuiltinPasses.h"
#include "render/GpuResourceManager.h"
#include "render/TextureFormat.h"
#include "shaders/EngineStubs.h"
#include "shaders/SolidMaterial.h"
#include "shaders/StubLibrary.h"
#include "support/LogCapture.h"

namespace {

using ProductionStubsTest = ProductionTest;

void ExpectLinks(Pass& pass, const char* what) {
    LogCapture log;
    pass.Evaluate();
    EXPECT_TRUE(pass.HasProgram()) << what << " does not link:\n" << LoggedProblems(log);
    EXPECT_EQ(LoggedProblems(log), "") << what;
}

TEST_F(ProductionStubsTest, HoldsEveryStubTheEngineRequires) {
    for (int i = 0; i < EngineStubs::RequiredCount; ++i)
        EXPECT_NE(EngineServices::stubLibrary->Get(EngineStubs::Required[i]), nullptr)
            << EngineStubs::Required[i];
}

TEST_F(ProductionStubsTest, EveryStubAnalysesWithoutAMessage) {
    ASSERT_FALSE(StubNames().empty());
    for (const std::string& name : StubNames()) {
        LogCapture log;
        StubNode* stub = EngineServices::stubLibrary->Get(name);
        ASSERT_NE(stub, nullptr) << name;
        stub->Evaluate();
        EXPECT_NE(stub->GetMetadata(), nullptr) << name;
        EXPECT_EQ(LoggedProblems(log), "") << name;
    }
}

TEST_F(ProductionStubsTest, BuiltinPassesLink) {
    BuiltinPasses& passes = *EngineServices::builtinPasses;
    ExpectLinks(passes.shadowPass, "shadow pass");
    ExpectLinks(passes.blurHorizontalFirst, "first horizontal blur");
    ExpectLinks(passes.blurHorizontal, "horizontal blur");
    ExpectLinks(passes.blurVertical, "vertical blur");
    ExpectLinks(passes.blurBlend, "blend");
}

// The solid fragment stub reads its texture only when one is connected: both
// variants of the program must build.
TEST_F(ProductionStubsTest, SolidMaterialLinksWithAndWithoutTexture) {
    SolidMaterial plain;
    ExpectLinks(plain.pass, "solid pass without texture");

    SolidMaterial textured;
    StaticValueNode<TextureType> textureNode;
    textureNode.SetValue(EngineServices::gpuResources->CreateTexture(2, 2, RGBA8, {}, false, true));
    Slot* diffuseMap = textured.fragmentStub.FindParameterSlot("diffuseMap");
    ASSERT_NE(diffuseMap, nullptr);
    ASSERT_TRUE(diffuseMap->Connect(&textureNode));
    ExpectLinks(textured.pass, "solid pass with texture");
    EXPECT_NE(textured.pass.fragmentSource->text.find("#define diffuseMap_CONNECTED"),
              std::string::npos);
    diffuseMap->Disconnect(&textureNode);
    EngineServices::gpuResources->FreeTexture(textureNode.value);
}

}  // namespace
