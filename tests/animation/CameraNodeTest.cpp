/*
 * Checks CameraNode by setting its slots, calling SetUniforms and comparing the matrices it writes
 * with values worked out by hand or composed with GLM. The fixture gives each test a fresh camera
 * and a 1920 x 1080 target, and View runs SetUniforms again so that it reflects the slots as they
 * are at that moment. The last test turns from matrices to messages: a SceneStandIn connected to
 * the camera records the codes it receives, and each change is judged by how many it caused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "math/GlmReference.h"
#include "support/SinkNode.h"
#include "animation/CameraNode.h"
#include "animation/FloatsToVec3Node.h"
#include "graph/TypedSlot.h"
#include "render/GlobalUniforms.h"

namespace {

const float Pi = 3.14159265358979f;

class CameraFixture : public ::testing::Test {
protected:
    CameraFixture() { globals.gRenderTargetSize = Vec2(1920, 1080); }

    // The reference points into globals, so the next call overwrites what it shows. Tests that
    // compare two views copy the first into a Mat4; comparing two references would compare a
    // matrix with itself.
    const Mat4& View() {
        camera.SetUniforms(globals);
        return globals.gCamera;
    }

    CameraNode camera;
    GlobalUniforms globals;
};

TEST_F(CameraFixture, BuildsNineInputSlotsWithTheirDefaults) {
    const char* names[] = {"Field of view", "Far Z", "Near Z",    "Distance",  "Target",
                           "Orientation",   "Shake", "ShakeTime", "ShakeSpeed"};
    ASSERT_EQ(camera.inputs.size(), 9u);
    // Order matters as well as names: slot i must carry name i, and a lookup by interned name must
    // return that very slot, not an equal one.
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(camera.inputs[i]->Name(), names[i]);
        EXPECT_EQ(camera.FindNamedSlot(InternSlotName(names[i])), camera.inputs[i]);
    }
    EXPECT_EQ(camera.listed, camera.inputs);
    EXPECT_EQ(camera.GetType(), CameraType);
    EXPECT_FLOAT_EQ(camera.fieldOfView.Value(), Pi / 3);
    EXPECT_EQ(camera.farZ.Value(), 1000.0f);
    EXPECT_EQ(camera.nearZ.Value(), 1.0f);
    EXPECT_EQ(camera.distance.Value(), 50.0f);
    EXPECT_EQ(camera.target.Value(), Vec3(0, 0, 0));
    EXPECT_EQ(camera.orientation.Value(), Vec3(0, 0, 0));
    EXPECT_EQ(camera.shake.Value(), 0.0f);
}

TEST_F(CameraFixture, DefaultsAtFullHd) {
    // Starts from a world matrix that is not the identity, so the identity check below proves that
    // SetUniforms resets it.
    globals.gWorld = Mat4::Scaling(Vec3(3, 3, 3));
    camera.SetUniforms(globals);

    // Half the default field of view, Pi / 3, is Pi / 6, whose cotangent is about 1.732. Divided
    // by the aspect ratio of 16 / 9 it gives the 0.974 expected for the horizontal scale.
    const float cotangent = 1.0f / std::tan(Pi / 6);
    const Mat4& projection = globals.gProjection;
    EXPECT_FLOAT_EQ(projection.At(0, 0), cotangent / (1920.0f / 1080.0f));
    EXPECT_NEAR(projection.At(0, 0), 0.974f, 0.001f);
    EXPECT_FLOAT_EQ(projection.At(1, 1), cotangent);
    // With near 1 and far 1000 these are (far + near) / (near - far) and 2 * far * near / (near -
    // far). At takes the row first, so the -1 in row 3 below copies -z into w for the perspective
    // divide.
    EXPECT_FLOAT_EQ(projection.At(2, 2), 1001.0f / (1.0f - 1000.0f));
    EXPECT_FLOAT_EQ(projection.At(2, 3), 2000.0f / (1.0f - 1000.0f));
    EXPECT_EQ(projection.At(3, 2), -1.0f);
    EXPECT_EQ(projection.At(3, 3), 0.0f);

    EXPECT_EQ(globals.gWorld, Mat4::Identity());
    EXPECT_EQ(globals.gCamera, Mat4::Translation(Vec3(0, 0, -50)));
    EXPECT_EQ(globals.gCamera * Vec4(0, 0, 0, 1), Vec4(0, 0, -50, 1));
}

TEST_F(CameraFixture, OrbitsTheTarget) {
    camera.target.SetDefault(Vec3(1, 2, 3));
    // The target is subtracted and the default distance of 50 comes on top along z: -3 - 50 = -53.
    EXPECT_EQ(View(), Mat4::Translation(Vec3(-1, -2, -53)));

    // Yawed a quarter turn: world +x looks along view -z, the eye sits on the target's -x side.
    camera.target.SetDefault(Vec3(0, 0, 0));
    camera.orientation.SetDefault(Vec3(0, Pi / 2, 0));
    Vec4 direction = View() * Vec4(1, 0, 0, 0);
    EXPECT_NEAR(direction.x, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.y, 0.0f, 1e-6f);
    EXPECT_NEAR(direction.z, -1.0f, 1e-6f);
    // A w of 1 makes this a point, so the translation counts, unlike for the direction above. The
    // eye itself must land on the view's origin; the tolerance is wider because rounding in the
    // rotation is scaled by 50.
    Vec4 eye = View() * Vec4(-50, 0, 0, 1);
    EXPECT_NEAR(eye.x, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-4f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-4f);

    // Yaw about the target first, then pitch: as GLM composes it.
    camera.target.SetDefault(Vec3(4, -2, 7));
    camera.orientation.SetDefault(Vec3(0.4f, -1.1f, 0));
    camera.distance.SetDefault(12);
    // GLM multiplies each new step on the right, so the last one written acts on a vertex first:
    // move to the target, yaw, pitch, then back off by the distance.
    glm::mat4 reference = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -12));
    reference = glm::rotate(reference, 0.4f, glm::vec3(1, 0, 0));
    reference = glm::rotate(reference, -1.1f, glm::vec3(0, 1, 0));
    reference = glm::translate(reference, glm::vec3(-4, 2, -7));
    EXPECT_TRUE(MatricesNear(View(), FromGlm(reference), 1e-5f));

    // The z angle is not used.
    const Mat4 withoutRoll = View();
    // Only the third component differs from the orientation before, so exact equality is expected,
    // not mere nearness.
    camera.orientation.SetDefault(Vec3(0.4f, -1.1f, 2.0f));
    EXPECT_EQ(View(), withoutRoll);
}

TEST_F(CameraFixture, ShakeIsAFixedTiltForAFixedPhase) {
    const Mat4 still = View();
    struct Case {
        const char* name;
        float shake, speed, time;
        bool tilted;
    };
    // The first two cases have nonzero speed and time, so only a shake of zero or less can be what
    // leaves the view still. The last two reach phase 0 through a zero speed and through a zero
    // time, and must give the same tilt.
    const Case cases[] = {
        {"off", 0, 3, 5, false},
        {"negative", -1, 3, 5, false},
        {"phase 0", 1, 0, 123, true},
        {"phase 0 the other way", 1, 5, 0, true},
    };
    for (const Case& c : cases) {
        camera.shake.SetDefault(c.shake);
        camera.shakeSpeed.SetDefault(c.speed);
        camera.shakeTime.SetDefault(c.time);
        if (!c.tilted) {
            EXPECT_EQ(View(), still) << c.name;
            continue;
        }
        // The angles expected at phase 0 with a shake of 1: about 0.130, 0.170 and 0.188 radians.
        // The tilt is not zero there, because the sine and cosine terms have fixed offsets.
        const float ax = (1 + 0 + std::sin(0.3f)) * 0.1f;
        const float ay = (0 + 1 + std::cos(0.8f)) * 0.1f;
        const float az = (0 + 1 + std::cos(0.5f)) * 0.1f;
        glm::mat4 tilt = glm::rotate(glm::mat4(1.0f), ax, glm::vec3(1, 0, 0));
        tilt = glm::rotate(tilt, ay, glm::vec3(0, 1, 0));
        tilt = glm::rotate(tilt, az, glm::vec3(0, 0, 1));
        // The tilt stands left of the still view, so it turns the finished view about the eye
        // instead of changing the orbit around the target.
        EXPECT_TRUE(MatricesNear(View(), FromGlm(tilt * ToGlm(still)), 1e-4f)) << c.name;
    }

    // A moving phase moves the view.
    camera.shakeSpeed.SetDefault(2);
    camera.shakeTime.SetDefault(0.5f);
    const Mat4 first = View();
    camera.shakeTime.SetDefault(0.75f);
    EXPECT_NE(View(), first);
}

TEST_F(CameraFixture, ReadsConnectedNodesAtEachCall) {
    StaticValueNode<FloatType> distance, height;
    FloatsToVec3Node target;
    distance.SetValue(10);
    ASSERT_TRUE(camera.distance.Connect(&distance));
    ASSERT_TRUE(camera.target.Connect(&target));
    // Makes a chain two nodes deep: height feeds the y of target, which feeds the camera. The
    // unconnected x and z are expected to stay 0.
    target.y.Connect(&height);

    EXPECT_EQ(View(), Mat4::Translation(Vec3(0, 0, -10)));
    // Nothing but the far end of the chain changes between the two views, so a value cached in the
    // camera would show up here.
    height.SetValue(4);
    EXPECT_EQ(View(), Mat4::Translation(Vec3(0, -4, -10)));
    globals.gRenderTargetSize = Vec2(100, 200);
    camera.SetUniforms(globals);
    // A 100 x 200 target has an aspect ratio of 0.5, and dividing by it doubles the horizontal
    // scale.
    EXPECT_FLOAT_EQ(globals.gProjection.At(0, 0), globals.gProjection.At(1, 1) * 2.0f);
}

// A stand-in for a scene: one camera slot, recording what reaches it.
class SceneStandIn : public Node {
public:
    SceneStandIn() : Node(SceneType), camera(this, InternSlotName("Camera"), false, true, true) {}
    // Keeps the bare code of each message in order of arrival and does nothing else with it, so
    // CountOf can tally them afterwards.
    void HandleMessage(const Message& message) override { received.push_back(message.code); }
    size_t CountOf(int32_t code) const {
        return std::count(received.begin(), received.end(), code);
    }

    std::vector<int32_t> received;  // only written after construction: the typed slot posts nothing
    TypedSlot<CameraType, CameraNode> camera;
};

TEST_F(CameraFixture, TellsItsScenesThatTheirPictureChanged) {
    SceneStandIn scene;
    ASSERT_TRUE(scene.camera.Connect(&camera));
    StaticValueNode<FloatType> source;

    struct Case {
        const char* what;
        std::function<void()> act;
        size_t expectedOutputChanges;
    };
    // The cases run in order and build on each other: "same default" repeats the 20 set just
    // before, and "value" and "rename" need the connection made by "connect". Moving one changes
    // the expected counts.
    const Case cases[] = {
        {"default", [&] { camera.distance.SetDefault(20); }, 1},
        {"same default", [&] { camera.distance.SetDefault(20); }, 0},
        {"connect", [&] { camera.shake.Connect(&source); }, 1},
        {"value", [&] { source.SetValue(0.5f); }, 1},
        {"rename", [&] { source.SetName("shaker"); }, 0},
        {"disconnect", [&] { camera.shake.Connect(nullptr); }, 1},
    };
    for (const Case& c : cases) {
        // Forgets what earlier steps sent, including the connection to the scene, so each count
        // belongs to one action.
        scene.received.clear();
        c.act();
        EXPECT_EQ(scene.CountOf(OutputChanged), c.expectedOutputChanges) << c.what;
        // A change in the source has to arrive as the camera's own OutputChanged, not as the
        // source's ValueChanged passed along.
        EXPECT_EQ(scene.CountOf(ValueChanged), 0u) << c.what;
    }
}

}  // namespace
