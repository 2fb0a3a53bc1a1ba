/*
 * Checks the scene's node classes in two ways: as the class registry builds them by display name,
 * and as constructed directly in C++. The first test walks a table that gives, for each class, its
 * type code and its input slots in order, and compares a fresh node with it slot by slot.
 * ExpectRange handles the slots that carry a number or a vector, whose limits are part of the
 * table. The remaining tests read the values that new nodes hold before anything is connected or
 * set. A changed slot order, name, range or default shows up here.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "graph/NodeClass.h"
#include "graph/ValueSlot.h"
#include "scene/ClipNode.h"
#include "scene/Drawable.h"
#include "scene/MovieNode.h"
#include "scene/SceneNode.h"
#include "scene/StaticMeshNode.h"

namespace {

// Compared with EXPECT_EQ against the limits of "Rotate", so it must be the very float the slot
// holds; a literal that rounds to a neighbouring float fails.
const float Pi = 3.14159274f;

// One slot as the class builds it: name, type code, multi, and the range of a value slot.
struct SlotCase {
    const char* name;
    int32_t type;
    bool multi;
    // Left at zero in the rows for node slots such as "Mesh", where the range is not looked at;
    // only FloatType and Vec3Type rows reach ExpectRange.
    float minimum = 0.0f;
    float maximum = 0.0f;
};

struct ClassCase {
    const char* displayName;
    int32_t type;
    // A dynamic_cast wrapped in a function, because the class to cast to differs per row and a
    // template argument cannot be stored in a table.
    std::function<bool(Node*)> isExpectedClass;
    std::vector<SlotCase> slots;
};

// N is the slot's type code. A failed ASSERT_NE leaves only this helper, before the null pointer
// is used, and the calling test goes on with the next slot.
template <int N>
void ExpectRange(Slot* slot, const SlotCase& expected) {
    auto* valueSlot = dynamic_cast<ValueSlot<N>*>(slot);
    ASSERT_NE(valueSlot, nullptr) << expected.name;
    EXPECT_EQ(valueSlot->minimum, expected.minimum) << expected.name;
    EXPECT_EQ(valueSlot->maximum, expected.maximum) << expected.name;
    EXPECT_TRUE(valueSlot->UsesDefault()) << expected.name;
}

TEST(SceneNodeClasses, CreateByDisplayNameWithTheirSlotsInOrder) {
    const ClassCase cases[] = {
        {"Drawable",
         DrawableType,
         [](Node* n) { return dynamic_cast<Drawable*>(n) != nullptr; },
         {{"Mesh", MeshType, false},
          {"Material", MaterialType, false},
          {"Children", DrawableType, true},
          {"Move", Vec3Type, false, -100.0f, 100.0f},
          {"Rotate", Vec3Type, false, -Pi, Pi},
          {"Scale", FloatType, false, 0.0f, 1.0f},
          {"Instances", FloatType, false, 0.0f, 1.0f}}},
        {"Scene",
         SceneType,
         [](Node* n) { return dynamic_cast<SceneNode*>(n) != nullptr; },
         {{"Drawables", DrawableType, true},
          {"Camera", CameraType, false},
          {"Shadow map size", Vec3Type, false, 0.0f, 100.0f},
          {"Skylight direction", Vec3Type, false, 0.0f, 1.0f},
          {"Skylight color", Vec3Type, false, 0.0f, 1.0f},
          {"Ambient factor", FloatType, false, 0.0f, 1.0f},
          {"Shadow spread", FloatType, false, 0.0f, 30.0f},
          {"Sample spread", FloatType, false, 0.0f, 20.0f}}},
        {"Clip",
         ClipType,
         [](Node* n) { return dynamic_cast<ClipNode*>(n) != nullptr; },
         {{"scene", SceneType, false},
          {"Start time", FloatType, false, 0.0f, 1.0f},
          {"Clip Length", FloatType, false, 0.0f, 1.0f},
          {"Track", FloatType, false, 0.0f, 1.0f},
          {"Clear color buffer", FloatType, false, 0.0f, 1.0f},
          {"Clear depth buffer", FloatType, false, 0.0f, 1.0f},
          {"Copy to secondary buffer", FloatType, false, 0.0f, 1.0f}}},
        {"Movie",
         MovieType,
         [](Node* n) { return dynamic_cast<MovieNode*>(n) != nullptr; },
         {{"clips", ClipType, true}}},
        {"Static Mesh",
         MeshType,
         [](Node* n) { return dynamic_cast<StaticMeshNode*>(n) != nullptr; },
         {}},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.displayName);
        NodeClass* nodeClass = NodeClassRegistry::Instance().Find(c.displayName);
        // A class that is not registered ends the whole test here, so the rows after it go
        // unchecked.
        ASSERT_NE(nodeClass, nullptr);
        std::unique_ptr<Node> node(nodeClass->Create());
        EXPECT_TRUE(c.isExpectedClass(node.get()));
        EXPECT_EQ(node->GetType(), c.type);
        // Has to be an assertion that stops: the loop below indexes inputs by the table's size and
        // would read past the end if a slot were missing.
        ASSERT_EQ(node->inputs.size(), c.slots.size());
        // The same slot pointers in the same order, not just equal counts.
        EXPECT_EQ(node->listed, node->inputs);
        for (size_t i = 0; i < c.slots.size(); ++i) {
            Slot* slot = node->inputs[i];
            const SlotCase& expected = c.slots[i];
            EXPECT_EQ(slot->Name(), expected.name);
            EXPECT_EQ(slot->GetType(), expected.type) << expected.name;
            EXPECT_EQ(slot->IsMulti(), expected.multi) << expected.name;
            // Looking the name up must lead back to this same slot, so two slots of one node
            // cannot share a name here.
            EXPECT_EQ(node->FindNamedSlot(InternSlotName(expected.name)), slot) << expected.name;
            // The type is known only at run time while the template needs a constant, hence one
            // branch per value type in the table.
            if (expected.type == FloatType) ExpectRange<FloatType>(slot, expected);
            if (expected.type == Vec3Type) ExpectRange<Vec3Type>(slot, expected);
        }
    }
}

TEST(SceneNodeClasses, DrawableDefaults) {
    Drawable drawable;
    EXPECT_EQ(drawable.move.Value(), Vec3(0, 0, 0));
    EXPECT_EQ(drawable.rotate.Value(), Vec3(0, 0, 0));
    EXPECT_EQ(drawable.scale.Value(), 0.0f);
    // One instance is the upper end of the slot's 0 to 1 range, while the scale above starts at
    // the lower end.
    EXPECT_EQ(drawable.instances.Value(), 1.0f);
    EXPECT_EQ(drawable.mesh.Source(), nullptr);
    EXPECT_EQ(drawable.material.Source(), nullptr);
}

TEST(SceneNodeClasses, SceneDefaults) {
    SceneNode scene;
    // Used as half extents by the shadow projection, so (30, 30, 50) spans 60 by 60 by 100 units.
    EXPECT_EQ(scene.shadowMapSize.Value(), Vec3(30, 30, 50));
    EXPECT_EQ(scene.skylightDirection.Value(), Vec3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(scene.skylightColor.Value(), Vec3(1, 1, 1));
    EXPECT_EQ(scene.ambientFactor.Value(), 0.2f);
    EXPECT_EQ(scene.shadowSpread.Value(), 10.0f);
    EXPECT_EQ(scene.sampleSpread.Value(), 5.0f);
    EXPECT_EQ(scene.GetSceneTime(), 0.0f);
    // The internal time slot is in none of the lists.
    EXPECT_EQ(scene.inputs.size(), 8u);
    // Accepts several connections by its kind, yet a new scene has none.
    EXPECT_TRUE(scene.timeSlot.IsMulti());
    EXPECT_EQ(scene.timeSlot.GetType(), FloatType);
    EXPECT_EQ(scene.timeSlot.Count(), 0u);
}

TEST(SceneNodeClasses, ClipAndMovieDefaults) {
    ClipNode clip;
    for (ValueSlot<FloatType>* slot :
         {&clip.startTime, &clip.clipLength, &clip.track, &clip.clearColorBuffer,
          &clip.clearDepthBuffer, &clip.copyToSecondaryBuffer})
        EXPECT_EQ(slot->Value(), 0.0f) << slot->Name();

    MovieNode movie;
    // The eight tracks exist before any clip is connected, so indexing a track needs no clip on
    // it.
    EXPECT_EQ(movie.tracks.size(), 8u);
    for (const auto& track : movie.tracks) EXPECT_TRUE(track.empty());
    EXPECT_EQ(movie.globals.gWorld, Mat4());
    EXPECT_EQ(movie.globals.gRenderTargetSize, Vec2(0, 0));
    EXPECT_EQ(movie.GetLength(), 0.0f);
}

TEST(SceneNodeClasses, StaticMeshStartsWithoutMesh) {
    StaticMeshNode mesh;
    EXPECT_EQ(mesh.GetMesh(), nullptr);
    EXPECT_TRUE(mesh.inputs.empty());
}

}  // namespace
