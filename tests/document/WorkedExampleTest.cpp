// The six-node example document: loading it gives exactly the graph it describes.
#include <gtest/gtest.h>

#include "animation/FloatSplineNode.h"
#include "animation/FloatsToVec3Node.h"
#include "document/JSONDeserializer.h"
#include "graph/Document.h"
#include "support/LogCapture.h"

namespace {

// The first element refers to ids 6 and 2, which come later in the array, so connections can be
// made only once the nodes they name exist.
const char* const ExampleDocument = R"({"nodes": [
    {"node": "Document", "id": 1, "slots": {"graphs": [6], "properties": 2}},
    {"node": "Properties", "id": 2, "slots": {"BPM": {"default": 140}}},
    {"node": "Float", "id": 3, "name": "height", "value": 2.5, "position": {"x": 120.7, "y": 40}},
    {"node": "Float Spline", "id": 4,
     "base": [{"time": 0, "value": 0, "autotangent": true, "breakpoint": false, "linear": false},
              {"time": 4, "value": 1, "autotangent": true, "breakpoint": false, "linear": false}],
     "slots": {"Noise enabled": {"default": 1}}},
    {"node": "Floats To Vec3", "id": 5,
     "slots": {"X": {"default": 0, "id": 4}, "Y": {"default": 0, "id": 3}, "Z": {"default": 1}}},
    {"node": "Graph", "id": 6, "slots": {"nodes": [3, 4, 5]}}
]})";

TEST(WorkedExample, LoadsIntoTheGraphItDescribes) {
    LogCapture log;
    JSONDeserializer loader(ExampleDocument);
    EXPECT_EQ(log.CountAt(Error), 0u);
    EXPECT_EQ(log.CountAt(Warning), 0u);
    ASSERT_EQ(loader.nodesById.size(), 6u);

    Document* document = loader.document;
    ASSERT_EQ(document, loader.nodesById.at(1));
    // A cast gives null when the class is wrong, and the assertion below stops the test before any
    // of these pointers is used.
    auto* properties = dynamic_cast<PropertiesNode*>(loader.nodesById.at(2));
    auto* height = dynamic_cast<StaticValueNode<FloatType>*>(loader.nodesById.at(3));
    auto* spline = dynamic_cast<FloatSplineNode*>(loader.nodesById.at(4));
    auto* vector = dynamic_cast<FloatsToVec3Node*>(loader.nodesById.at(5));
    auto* graph = dynamic_cast<Graph*>(loader.nodesById.at(6));
    ASSERT_TRUE(properties && height && spline && vector && graph);

    EXPECT_EQ(document->graphs.Sources(), std::vector<Node*>{graph});
    EXPECT_EQ(document->properties.Get(), properties);
    // The document's slots do not mention a movie, so that slot stays unconnected and no error or
    // warning is logged for it.
    EXPECT_EQ(document->movie.RawSource(), nullptr);
    EXPECT_EQ(properties->bpm.Value(), 140.0f);

    EXPECT_EQ(height->GetName(), "height");
    // The fraction is cut off, not rounded: 120.7 becomes 120, where rounding would give 121.
    EXPECT_EQ(height->GetPosition(), Vec2(120, 40));
    EXPECT_EQ(height->value, 2.5f);

    const SplineFloatComponent& base = spline->components[SplineBase];
    ASSERT_EQ(base.KeyCount(), 2);
    EXPECT_EQ(base.keys[0].time, 0.0f);
    EXPECT_EQ(base.keys[1].time, 4.0f);
    EXPECT_EQ(base.keys[1].value, 1.0f);
    // Relies on the components after the base being numbered without gaps from SplineNoise up to
    // SplineComponentCount.
    for (int type = SplineNoise; type < SplineComponentCount; ++type)
        EXPECT_EQ(spline->components[type].KeyCount(), 0) << "component " << type;
    EXPECT_EQ(spline->noiseEnabled.Value(), 1.0f);

    // X and Y have a default as well as an id; the id makes the connection. Z has no id and
    // therefore falls back to its default of 1.
    EXPECT_EQ(vector->x.Source(), spline);
    EXPECT_EQ(vector->y.Source(), height);
    EXPECT_TRUE(vector->z.UsesDefault());
    EXPECT_EQ(vector->z.Value(), 1.0f);

    // The order of the "nodes" array must survive loading, so the lists are compared element by
    // element.
    EXPECT_EQ(graph->nodes.Sources(), (std::vector<Node*>{height, spline, vector}));
}

}  // namespace
