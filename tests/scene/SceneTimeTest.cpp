/*
 * Checks how a scene hands its time to the scene-time nodes found upstream of it. SetSceneTime
 * writes a value into those nodes and leaves the scene's own time alone, while a SceneTimeChanged
 * message to the scene's timeSlot makes the scene adopt the sender's value, give it to the other
 * nodes and report it up through clip and movie. The fixture wires a camera and a drawable to the
 * scene; each test hangs its nodes on their slots and compares node values with the messages that
 * arrived.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/CameraNode.h"
#include "animation/FloatSplineNode.h"
#include "animation/SceneTimeNode.h"
#include "graph/NodeObserver.h"
#include "scene/ClipNode.h"
#include "scene/Drawable.h"
#include "scene/MovieNode.h"
#include "scene/SceneNode.h"
#include "support/SinkNode.h"

namespace {

using FloatReader = SinkNode<FloatType>;

// Differs from its base only in its dynamic type, so a test can tell an exact class match from a
// derived one.
class DerivedSceneTimeNode : public SceneTimeNode {};

// Keeps the reported times in order, so one comparison checks both the value and how often it was
// reported.
class TimeWatcher : public NodeObserver {
public:
    void OnTimeChanged(float time) override { times.push_back(time); }
    std::vector<float> times;
};

// A scene with a camera (a scene without one never evaluates) and one drawable.
class SceneTimeFixture : public ::testing::Test {
protected:
    SceneTimeFixture() {
        scene.camera.Connect(&camera);
        scene.drawables.Connect(&drawable);
    }

    // Members are destroyed in reverse order, so the scene goes before the camera and the drawable
    // it is connected to.
    CameraNode camera;
    Drawable drawable;
    SceneNode scene;
};

TEST_F(SceneTimeFixture, WritesEverySceneTimeNodeItReaches) {
    FloatSplineNode spline;  // embeds its own scene-time node behind its listed "Time" slot
    spline.AddSplineKey(0, 0.0f, 0.0f);
    spline.AddSplineKey(0, 4.0f, 8.0f);
    camera.distance.Connect(&spline);
    SceneTimeNode direct;
    drawable.scale.Connect(&direct);
    DerivedSceneTimeNode derived;  // only the exact class counts
    drawable.instances.Connect(&derived);

    scene.SetSceneTime(2.5f);
    EXPECT_EQ(spline.localTimeNode.value, 2.5f);
    EXPECT_EQ(direct.value, 2.5f);
    EXPECT_EQ(derived.value, 0.0f);
    EXPECT_EQ(scene.timeSlot.Count(), 2u);
    // The collected list holds the scene itself too, as its last entry.
    EXPECT_EQ(scene.timeNodes.back(), &scene);
    // sceneTime itself follows only SceneTimeChanged.
    EXPECT_EQ(scene.GetSceneTime(), 0.0f);
    // What is computed from scene time is up to date at the next read.
    EXPECT_FLOAT_EQ(camera.distance.Value(), spline.Calculate(2.5f));
    // A second, different time shows that the read above did not leave a stale result behind.
    scene.SetSceneTime(3.0f);
    EXPECT_FLOAT_EQ(camera.distance.Value(), spline.Calculate(3.0f));
}

TEST_F(SceneTimeFixture, FindsSceneTimeNodesConnectedAfterItsFirstEvaluation) {
    SceneTimeNode first;
    drawable.scale.Connect(&first);
    scene.SetSceneTime(1.0f);
    ASSERT_EQ(first.value, 1.0f);

    FloatSplineNode spline;
    drawable.scale.Connect(&spline);  // replaces the first upstream of the scene
    // The reconnect outdated the nodes found for 1.0, so this call has to collect them again
    // before it writes.
    scene.SetSceneTime(2.0f);
    EXPECT_EQ(spline.localTimeNode.value, 2.0f);
    // No longer upstream of the scene, it keeps the value of the earlier call.
    EXPECT_EQ(first.value, 1.0f);
    EXPECT_EQ(scene.timeSlot.RawSources(), std::vector<Node*>{&spline.localTimeNode});
}

TEST_F(SceneTimeFixture, PostsOnlyWhenTheTimeChanges) {
    SceneTimeNode clock;
    drawable.scale.Connect(&clock);
    FloatReader reader;
    reader.input.Connect(&clock);
    scene.SetSceneTime(1.0f);

    reader.received.clear();
    scene.SetSceneTime(1.0f);
    EXPECT_TRUE(reader.received.empty());
    scene.SetSceneTime(1.5f);
    EXPECT_EQ(reader.CountOf(ValueChanged), 1u);
}

TEST_F(SceneTimeFixture, SceneTimeChangedSpreadsTheSendersTimeAndReachesTheMovie) {
    SceneTimeNode sender, other;
    drawable.scale.Connect(&sender);
    drawable.instances.Connect(&other);
    FloatReader senderReader, otherReader;
    senderReader.input.Connect(&sender);
    otherReader.input.Connect(&other);
    scene.SetSceneTime(1.0f);

    ClipNode clip;
    clip.startTime.SetDefault(10.0f);
    clip.scene.Connect(&scene);
    MovieNode movie;
    movie.clips.Connect(&clip);
    auto watcher = std::make_shared<TimeWatcher>();
    movie.AddObserver(watcher);

    // A tool moved one scene-time node: the scene adopts its time for the others.
    sender.value = 4.0f;
    // Connecting and the first SetSceneTime have already sent messages, so the counts start afresh
    // here.
    senderReader.received.clear();
    otherReader.received.clear();
    Post(&sender, &scene, SceneTimeChanged, &scene.timeSlot);

    EXPECT_EQ(scene.GetSceneTime(), 4.0f);
    EXPECT_EQ(other.value, 4.0f);
    EXPECT_EQ(otherReader.CountOf(ValueChanged), 1u);
    EXPECT_TRUE(senderReader.received.empty());
    // Clip start 10 plus scene time 4 gives 14, reported once.
    EXPECT_EQ(watcher->times, std::vector<float>{14.0f});
}

TEST_F(SceneTimeFixture, SceneTimeChangedWithoutAFloatSenderChangesNothing) {
    SceneTimeNode clock;
    drawable.scale.Connect(&clock);
    scene.SetSceneTime(1.0f);
    Post(nullptr, &scene, SceneTimeChanged, &scene.timeSlot);
    // A camera is a real sender but carries no float to adopt, so it is ignored like the null one.
    Post(&camera, &scene, SceneTimeChanged, &scene.timeSlot);
    EXPECT_EQ(scene.GetSceneTime(), 0.0f);
    EXPECT_EQ(clock.value, 1.0f);
}

}  // namespace
