/*
 * Checks that animation nodes can be created from their display names through the class registry.
 * Each row looks up a class, creates a node and compares its dynamic type, its output type and its
 * input slots with the table.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "animation/CameraNode.h"
#include "animation/FloatSplineNode.h"
#include "animation/FloatsToVec3Node.h"
#include "animation/GlobalTimeNode.h"
#include "animation/SceneTimeNode.h"
#include "graph/NodeClass.h"

namespace {

struct ClassCase {
    const char* displayName;
    int32_t type;
    std::function<bool(Node*)> isExpectedClass;
    // In slot order, since entry i is compared with inputs[i]. The spline's "Time" slot is absent
    // because it is listed but is not an input.
    std::vector<const char*> inputNames;
};

TEST(AnimationNodeClasses, CreateByDisplayName) {
    const ClassCase cases[] = {
        {"Global Time",
         FloatType,
         [](Node* n) { return dynamic_cast<GlobalTimeNode*>(n) != nullptr; },
         {}},
        {"Scene Time",
         FloatType,
         [](Node* n) { return dynamic_cast<SceneTimeNode*>(n) != nullptr; },
         {}},
        {"Floats To Vec3",
         Vec3Type,
         [](Node* n) { return dynamic_cast<FloatsToVec3Node*>(n) != nullptr; },
         {"X", "Y", "Z"}},
        {"Float Spline",
         FloatType,
         [](Node* n) { return dynamic_cast<FloatSplineNode*>(n) != nullptr; },
         {"Noise enabled", "Noise velocity", "Beat spike enabled", "Beat spike length",
          "Beat spike easing", "Quantizer freq"}},
        {"Camera",
         CameraType,
         [](Node* n) { return dynamic_cast<CameraNode*>(n) != nullptr; },
         {"Field of view", "Far Z", "Near Z", "Distance", "Target", "Orientation", "Shake",
          "ShakeTime", "ShakeSpeed"}},
    };
    for (const ClassCase& c : cases) {
        NodeClass* nodeClass = NodeClassRegistry::Instance().Find(c.displayName);
        // Fatal, because the next line calls through the pointer.
        ASSERT_NE(nodeClass, nullptr) << c.displayName;
        // The caller owns the node that Create() returns.
        std::unique_ptr<Node> node(nodeClass->Create());
        EXPECT_TRUE(c.isExpectedClass(node.get())) << c.displayName;
        EXPECT_EQ(node->GetType(), c.type) << c.displayName;
        // A shorter input list must stop the test here, before the loop indexes past its end.
        ASSERT_EQ(node->inputs.size(), c.inputNames.size()) << c.displayName;
        for (size_t i = 0; i < c.inputNames.size(); ++i)
            EXPECT_EQ(node->inputs[i]->Name(), c.inputNames[i]) << c.displayName;
    }
    // Names are matched with case, and an unknown name gives null.
    EXPECT_EQ(NodeClassRegistry::Instance().Find("float spline"), nullptr);
}

}  // namespace
