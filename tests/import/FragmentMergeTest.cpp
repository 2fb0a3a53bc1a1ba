// Merging a fragment into a document's text: fresh ids above the document's
// largest, connections inside the fragment following them, the group added
// to a scene's drawables, and refusals that give no text.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <string>

#include "import/FragmentMerge.h"

namespace {

const char* const Document = R"({"nodes": [
  {"node": "Drawable", "id": 4, "position": {"x": 100, "y": 0}},
  {"node": "Scene", "id": 9, "position": {"x": 300, "y": 0}, "slots": {"Drawables": 4}},
  {"node": "Document", "id": 2, "slots": {"graphs": 3}},
  {"node": "Graph", "id": 3}
]})";

// A mesh, a material and a drawable that draws them (the group), and a graph of them.
const char* const Fragment = R"({"nodes": [
  {"node": "Static Mesh", "id": 1, "position": {"x": 0, "y": 0}, "format": 1, "vertexcount": 0, "vertices": []},
  {"node": "Solid Material", "id": 2, "slots": {"color": {"default": {"x": 1, "y": 0, "z": 0, "w": 1}, "id": 1}}},
  {"node": "Drawable", "id": 3, "position": {"x": 520, "y": 90}, "slots": {"Mesh": 1, "Material": [2]}},
  {"node": "Graph", "id": 4, "slots": {"nodes": [1, 2, 3]}}
]})";

const rapidjson::Value& Element(const rapidjson::Document& parsed, int32_t id) {
    for (const rapidjson::Value& element : parsed["nodes"].GetArray())
        if (element["id"].GetInt() == id) return element;
    static const rapidjson::Value none;
    ADD_FAILURE() << "no element " << id;
    return none;
}

TEST(FragmentMerge, GivesFreshIdsAndKeepsConnectionsInsideTheFragment) {
    const FragmentMergeResult result = MergeFragment(Document, Fragment, 3, 0);
    ASSERT_TRUE(result.merged) << result.problem;
    EXPECT_EQ(result.ids, (std::vector<int32_t>{10, 11, 12, 13}));
    EXPECT_EQ(result.group, 12);
    rapidjson::Document parsed;
    parsed.Parse(result.text.c_str());
    ASSERT_FALSE(parsed.HasParseError());
    ASSERT_EQ(parsed["nodes"].Size(), 8u);
    // The fragment's graph joins the document's, so the editor lists its nodes.
    const rapidjson::Value& graphs = Element(parsed, 2)["slots"]["graphs"];
    ASSERT_TRUE(graphs.IsArray());
    EXPECT_EQ(graphs[0].GetInt(), 3);
    EXPECT_EQ(graphs[1].GetInt(), 13);
    EXPECT_EQ(Element(parsed, 13)["slots"]["nodes"][2].GetInt(), 12);
    const rapidjson::Value& drawable = Element(parsed, 12);
    EXPECT_EQ(drawable["slots"]["Mesh"].GetInt(), 10);
    EXPECT_EQ(drawable["slots"]["Material"][0].GetInt(), 11);
    EXPECT_EQ(Element(parsed, 11)["slots"]["color"]["id"].GetInt(), 10);
    // Placed to the right of the document's nodes, keeping their layout.
    EXPECT_GT(Element(parsed, 10)["position"]["x"].GetDouble(), 300);
    EXPECT_DOUBLE_EQ(Element(parsed, 12)["position"]["x"].GetDouble() -
                         Element(parsed, 10)["position"]["x"].GetDouble(),
                     520);
    // Without a scene the group stays unconnected.
    EXPECT_TRUE(Element(parsed, 9)["slots"]["Drawables"].IsInt());
}

TEST(FragmentMerge, AppendsTheGroupToTheScenesDrawables) {
    const FragmentMergeResult result = MergeFragment(Document, Fragment, 3, 9);
    ASSERT_TRUE(result.merged) << result.problem;
    rapidjson::Document parsed;
    parsed.Parse(result.text.c_str());
    const rapidjson::Value& drawables = Element(parsed, 9)["slots"]["Drawables"];
    ASSERT_TRUE(drawables.IsArray());
    ASSERT_EQ(drawables.Size(), 2u);
    EXPECT_EQ(drawables[0].GetInt(), 4);
    EXPECT_EQ(drawables[1].GetInt(), 12);
}

TEST(FragmentMerge, RefusesWhatItCannotMerge) {
    struct Case {
        const char* what;
        const char* document;
        const char* fragment;
        int32_t scene;
        const char* problem;
    };
    const Case cases[] = {
        {"a scene id that is no scene", Document, Fragment, 4, "no \"Scene\" of id 4"},
        {"a scene id no node has", Document, Fragment, 77, "no \"Scene\" of id 77"},
        {"a document that is no document", "[1, 2]", Fragment, 0, "the document is not"},
        {"a fragment without nodes", Document, "{}", 0, "the fragment is not"},
        {"an element without an id", Document, R"({"nodes": [{"node": "Float"}]})", 0,
         "no integer \"id\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FragmentMergeResult result = MergeFragment(c.document, c.fragment, 3, c.scene);
        EXPECT_FALSE(result.merged);
        EXPECT_TRUE(result.text.empty());
        EXPECT_NE(result.problem.find(c.problem), std::string::npos) << result.problem;
    }
}

}  // namespace
