/*
 * Loads "Stub" elements through JSONDeserializer and checks that the source is set and analysed
 * before the slots are described, because the parameter slots come from the :param lines in that
 * source. An element without a string source is skipped with an error.
 */
#include "document/StubPayload.h"

#include <gtest/gtest.h>

#include "LoaderTestHelpers.h"
#include "shaders/StubNode.h"

namespace {

TEST(StubPayload, SetsTheSourceAndAnalysesSoParameterSlotsCanBeDescribed) {
    LogCapture log;
    // The parameters cover three forms of description: a default alone, a default with a connected
    // id, and a bare id.
    JSONDeserializer loader(R"({"nodes": [
        {"node": "Stub", "id": 1,
         "source": ":name \"tint\"\n:returns vec3\n:param vec3 color\n:param float amount\n)"
                            R"(:param sampler2D image\nreturn color * amount;\n",
         "slots": {"color": {"default": {"x": 1, "y": 0.5, "z": 0.25}},
                   "amount": {"default": 0.5, "id": 2},
                   "image": 3,
                   "Source": {"default": "replaced"}}},
        {"node": "Float", "id": 2, "value": 0.75},
        {"node": "Texture Subclass", "id": 3}]})");
    auto* stub = dynamic_cast<StubNode*>(loader.nodesById.at(1));
    ASSERT_NE(stub, nullptr);
    ASSERT_NE(stub->GetMetadata(), nullptr);
    EXPECT_EQ(stub->GetMetadata()->name, "tint");
    EXPECT_EQ(stub->source.Value(),
              ":name \"tint\"\n:returns vec3\n:param vec3 color\n:param float amount\n"
              ":param sampler2D image\nreturn color * amount;\n");

    auto* color = dynamic_cast<ValueSlot<Vec3Type>*>(stub->FindParameterSlot("color"));
    auto* amount = dynamic_cast<ValueSlot<FloatType>*>(stub->FindParameterSlot("amount"));
    Slot* image = stub->FindParameterSlot("image");
    ASSERT_TRUE(color && amount && image);
    EXPECT_EQ(color->Value(), Vec3(1, 0.5f, 0.25f));
    // This slot has both a default and a connection, so the default is read by itself instead of
    // through Value().
    EXPECT_EQ(amount->Default(), 0.5f);
    EXPECT_EQ(amount->Source(), loader.nodesById.at(2));
    EXPECT_EQ(image->Source(), loader.nodesById.at(3));

    // "Source" is no input: a document cannot reach it.
    EXPECT_TRUE(OneErrorContaining(log, {"No such slot: Source"}));
}

TEST(StubPayload, SourceIsRequired) {
    for (const char* element :
         {R"({"node": "Stub", "id": 1})", R"({"node": "Stub", "id": 1, "source": 5})"}) {
        // A new log for each element, so the errors of the first load are not counted with those
        // of the second.
        LogCapture log;
        JSONDeserializer loader((std::string(R"({"nodes": [)") + element + "]}").c_str());
        EXPECT_EQ(loader.nodesById.count(1), 0u) << element;
        EXPECT_TRUE(OneErrorContaining(log, {"nodes[0] (id 1) (\"Stub\"): \"source\" is missing or "
                                             "not a string; element skipped"}))
            << element;
    }
}

}  // namespace
