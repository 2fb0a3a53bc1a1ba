// The document writer: numbers and text in their exact JSON form, the canonical
// layout, which slots it writes, payloads that come back as they were loaded,
// and the file it replaces.
#include "document/SaveDocument.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "document/Base64Decode.h"
#include "document/Base64Encode.h"
#include "document/GraphDescription.h"
#include "document/JSONText.h"
#include "document/LoadDocument.h"
#include "graph/Node.h"
#include "graph/NodeClass.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {

// AppendFloat adds to the end of its string, so the text starts out empty.
std::string FloatText(float value) {
    std::string out;
    JSONText::AppendFloat(out, value);
    return out;
}

struct FloatCase {
    float value;
    const char* text;
};

// The form is the shortest text that reads back as the same float, not the exact value: 0.1f is
// written "0.1" although it is stored as slightly more. The exponent is used where it is shorter,
// so 1e10 becomes "1e+10" while 16777216 stays plain. Negative zero keeps its sign.
TEST(JSONText, FloatsTakeTheirShortestForm) {
    const float infinity = std::numeric_limits<float>::infinity();
    const FloatCase cases[] = {
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1.0f, "1"},
        {-42.0f, "-42"},
        {2.5f, "2.5"},
        {0.1f, "0.1"},
        {-0.3f, "-0.3"},
        {1.0471976f, "1.0471976"},
        {1e-5f, "1e-05"},
        {16777216.0f, "16777216"},
        {1e10f, "1e+10"},
        {3.4028235e38f, "3.4028235e+38"},
        {std::numeric_limits<float>::denorm_min(), "1e-45"},
        // JSON has no infinity: a number too large for a float reads back as one.
        {infinity, "1e39"},
        {-infinity, "-1e39"},
    };
    for (const FloatCase& c : cases) EXPECT_EQ(FloatText(c.value), c.text) << c.value;
}

// Every written float must come back bit for bit through the parser the loader uses.
TEST(JSONText, FloatsReadBackBitForBitThroughTheLoadersParser) {
    size_t mismatches = 0;
    // The stride samples about 85,900 of the 2^32 bit patterns, across both signs and all sizes.
    // The counter has 64 bits because a 32-bit one would wrap around before passing the limit, and
    // the loop would not end.
    for (uint64_t pattern = 0; pattern <= 0xffffffffull; pattern += 49999) {
        uint32_t bits = static_cast<uint32_t>(pattern);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        // JSON has no number that reads back as NaN, so those patterns are left out.
        if (std::isnan(value)) continue;
        rapidjson::Document json;
        json.Parse(FloatText(value).c_str());
        ASSERT_TRUE(json.IsNumber()) << FloatText(value);
        float back = json.GetFloat();
        // Comparing bytes tells -0 from 0, which == would treat as equal. Only the first four
        // mismatches are printed, enough to fail the test without flooding its output.
        if (std::memcmp(&back, &value, sizeof value) != 0 && ++mismatches < 5)
            ADD_FAILURE() << std::hexfloat << value << " written " << FloatText(value)
                          << " reads back " << back;
    }
}

TEST(JSONText, TextIsEscapedAsJSONRequires) {
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"plain words", R"("plain words")"},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"\n\t\r\b\f", R"("\n\t\r\b\f")"},
        {"\x01\x1f", R"("\u0001\u001f")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"caf\xc3\xa9 \x7f", "\"caf\xc3\xa9 \x7f\""},
    };
    for (const auto& c : cases) {
        std::string out;
        JSONText::AppendString(out, c.text);
        EXPECT_EQ(out, c.json);
        rapidjson::Document json;
        json.Parse(out.c_str(), out.size());
        ASSERT_TRUE(json.IsString()) << out;
        // The length is taken from the parser, because the text with a null character inside would
        // end early if it were read as a C string.
        EXPECT_EQ(std::string(json.GetString(), json.GetStringLength()), c.text);
    }
}

// One byte left over gives two characters and "==", two give three and "=", and a full group of
// three gives four without padding.
TEST(Base64Encode, PadsToGroupsOfFourAndDecodesBack) {
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {{"", ""}, {"M", "TQ=="}, {"Ma", "TWE="}, {"Man", "TWFu"}, {"Many", "TWFueQ=="}};
    for (const auto& c : cases) {
        std::string out;
        AppendBase64(out, c.bytes);
        EXPECT_EQ(out, c.text);
    }
    std::string bytes;
    // The text grows by one byte a round, so each remainder of three occurs many times. As 37 is
    // odd, length * 37 takes all 256 byte values within the first 256 rounds.
    for (int length = 0; length < 300; ++length) {
        std::string out;
        AppendBase64(out, bytes);
        EXPECT_EQ(Base64Decode(out), bytes) << length;
        bytes += static_cast<char>(length * 37);
    }
}

// Keeps all documents that a test loads and frees their nodes at the end, so tests may copy or
// shorten the lists they get without losing or freeing a node.
class SaveDocumentTest : public GLServicesTest {
protected:
    // Nodes may hold meshes and textures, so they are freed before the base fixture's own TearDown
    // runs.
    void TearDown() override {
        for (std::vector<DocumentNode>& nodes : loaded) {
            FreeDocumentNodes(nodes);
        }
        GLServicesTest::TearDown();
    }

    // The result refers to a list the fixture still owns; callers must not free its nodes.
    std::vector<DocumentNode>& Load(const std::string& text) {
        loaded.emplace_back();
        LoadDocumentNodes(text.c_str(), loaded.back());
        return loaded.back();
    }

    // Saves what text loads into, loads that again and saves once more: the same
    // graph must come back, and the second text must be the first.
    void ExpectRoundTrip(const std::string& text) {
        // This reference is still used after the second Load, which adds another list to the
        // fixture.
        const std::vector<DocumentNode>& first = Load(text);
        const std::string saved = SaveDocument(first);
        const std::vector<DocumentNode>& again = Load(saved);
        // Compares descriptions of the two graphs, as the nodes themselves are different objects
        // after the second load.
        EXPECT_EQ(DescribeGraph(again), DescribeGraph(first)) << saved;
        EXPECT_EQ(SaveDocument(again), saved);
    }

    std::deque<std::vector<DocumentNode>> loaded;  // references stay valid as it grows
};

// Shows what the writer normalises: the order of members and slots, the spacing and the form of
// numbers, so that 140.0 becomes 140 and 4e0 becomes 4.
TEST_F(SaveDocumentTest, WritesTheCanonicalLayout) {
    // Members and slots out of order, a slot at its class's default, odd spacing.
    const std::string text = R"({"nodes": [
        {"slots": {"properties": 2, "graphs": [6]}, "id": 1, "node": "Document"},
        {"node": "Properties", "id": 2, "slots": {"BPM": {"default": 140.0}}},
        {"value": 2.5, "node": "Float", "id": 3, "name": "height",
         "position": {"x": 120.7, "y": 40}},
        {"node": "Float Spline", "id": 4, "position": {"x": 0, "y": 0},
         "base": [{"time": 0, "value": 0, "autotangent": true, "breakpoint": false, "linear": false},
                  {"time": 4e0, "value": 1, "autotangent": true, "breakpoint": false, "linear": false}],
         "slots": {"Noise velocity": {"default": 20}, "Noise enabled": {"default": 1}}},
        {"node": "Floats To Vec3", "id": 5,
         "slots": {"Z": {"default": 1}, "Y": {"default": 0, "id": 3}, "X": {"default": 0, "id": 4}}},
        {"node": "Graph", "id": 6, "name": "", "slots": {"nodes": [3, 4, 5]}}]})";
    // What equals a default is left out: the empty name, the position at 0, 0 and the "Noise
    // velocity" of 20. A connected slot is written even with a value of 0, as X and Y of node 5
    // show, since its id would be lost otherwise. The position 120.7 becomes 120, truncated and
    // not rounded.
    const char* const expected = R"({
  "nodes": [
    {
      "node": "Document",
      "id": 1,
      "slots": {
        "graphs": [6],
        "properties": 2
      }
    },
    {
      "node": "Properties",
      "id": 2,
      "slots": {
        "BPM": {"default": 140}
      }
    },
    {
      "node": "Float",
      "id": 3,
      "name": "height",
      "position": {"x": 120, "y": 40},
      "value": 2.5
    },
    {
      "node": "Float Spline",
      "id": 4,
      "base": [
        {"time": 0, "value": 0, "autotangent": true, "breakpoint": false, "linear": false},
        {"time": 4, "value": 1, "autotangent": true, "breakpoint": false, "linear": false}
      ],
      "slots": {
        "Noise enabled": {"default": 1}
      }
    },
    {
      "node": "Floats To Vec3",
      "id": 5,
      "slots": {
        "X": {"default": 0, "id": 4},
        "Y": {"default": 0, "id": 3},
        "Z": {"default": 1}
      }
    },
    {
      "node": "Graph",
      "id": 6,
      "slots": {
        "nodes": [3, 4, 5]
      }
    }
  ]
}
)";
    EXPECT_EQ(SaveDocument(Load(text)), expected);
    // The fixed text above shows the layout; this shows that nothing the loader needs was dropped
    // with the defaults.
    ExpectRoundTrip(text);
}

// With no nodes the brackets close on the same line, unlike a filled list.
TEST_F(SaveDocumentTest, AnEmptyListIsAnEmptyDocument) {
    EXPECT_EQ(SaveDocument({}), "{\n  \"nodes\": []\n}\n");
}

// Documents whose graphs must come back whole, each showing one thing the
// writer could lose.
const char* const RoundTripDocuments[] = {
    // A key whose tangents are not automatic took its neighbours' slope when it
    // was added between them: written in time order it would get another one.
    R"({"nodes": [{"node": "Float Spline", "id": 1, "base": [
        {"time": 0, "value": 0, "autotangent": true, "breakpoint": false, "linear": false},
        {"time": 4, "value": 4, "autotangent": true, "breakpoint": true, "linear": true},
        {"time": 2, "value": 3, "autotangent": false, "breakpoint": false, "linear": false},
        {"time": 2, "value": 5, "autotangent": false, "breakpoint": false, "linear": true}],
        "beat_quantizer": [{"time": 1, "value": -1e-7, "autotangent": false,
                            "breakpoint": true, "linear": false}]}]})",
    // Two elements of one id: both are kept, the later one takes every slot.
    R"({"nodes": [{"node": "Floats To Vec3", "id": 7, "name": "earlier",
                   "slots": {"X": {"default": 2}}},
                  {"node": "Float", "id": 3, "value": 1},
                  {"node": "Floats To Vec3", "id": 7, "name": "later",
                   "slots": {"Y": {"default": 0, "id": 3}}},
                  {"node": "Graph", "id": 1, "slots": {"nodes": [7, 3]}}]})",
    // Names and stub text that JSON must escape; numbers a float cannot hold.
    R"({"nodes": [{"node": "Float", "id": -5, "name": "a \"b\" \\c\n\u0001 caf\u00e9",
                   "value": 1e300},
                  {"node": "Vec4", "id": 2147483647, "value": {"x": -0, "y": 1e-45, "z": 3.4e38, "w": 0.1}},
                  {"node": "Stub", "id": 3, "source": ":name \"tint\"\n:returns vec4\n:param vec3 colour\n:param sampler2D map\n{\n\treturn vec4(colour, 1.0);\n}\n",
                   "slots": {"colour": {"default": {"x": 1, "y": 0.5, "z": 0.25}}, "map": 4}},
                  {"node": "Texture", "id": 4, "width": 2, "height": 1, "type": "RGBA8",
                   "base64": "AQIDBAUGBwg="}]})",
    // Payloads: an indexed and a plain mesh, textures of every kind, and the
    // payloads the loader refused (no texture or mesh), which must stay refused.
    R"({"nodes": [{"node": "Static Mesh", "id": 1, "format": 7, "vertexcount": 3,
                   "vertices": [0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 1],
                   "indices": [0, 1, 2, 2, 1, 0], "indexcount": 6},
                  {"node": "Static Mesh", "id": 2, "format": 17, "vertexcount": 2, "vertices": [0.5]},
                  {"node": "Static Mesh", "id": 3, "format": 1, "vertexcount": 1,
                   "vertices": [1, 2, 3], "indices": [], "indexcount": 0},
                  {"node": "Static Mesh", "id": 4, "format": 1, "vertexcount": 1,
                   "vertices": [1, 2, 3], "indices": [5], "indexcount": 1},
                  {"node": "Texture", "id": 5, "width": 1, "height": 2, "type": "RGBA32F",
                   "base64": "AAAAPwAAgD8="},
                  {"node": "Texture", "id": 6, "width": 0, "height": 4, "type": "RGBA8", "base64": ""},
                  {"node": "Texture", "id": 7, "width": 2, "height": 2, "type": "BGR565",
                   "base64": "AAAA"}]})",
};

// Runs the round trip over each document and attaches its text to any failure, as the checks
// inside the helper do not know which document they were given.
TEST_F(SaveDocumentTest, SavedDocumentsLoadIntoTheSameGraph) {
    LogCapture log;  // the refused payloads are refused again, as they were at first
    for (const char* text : RoundTripDocuments) {
        SCOPED_TRACE(text);
        ExpectRoundTrip(text);
    }
}

TEST_F(SaveDocumentTest, SplineKeysKeepTheOrderTheyWereAddedIn) {
    // The first document adds its keys at the times 0, 4, 2 and 2, so an order by time would put 4
    // last. The two keys at 2 are told apart by their values.
    const std::string saved = SaveDocument(Load(RoundTripDocuments[0]));
    const size_t first = saved.find("\"time\": 4,");
    const size_t second = saved.find("\"time\": 2, \"value\": 3,");
    const size_t third = saved.find("\"time\": 2, \"value\": 5,");
    // Checking the last one is enough: npos is the largest size_t, so if one of the other two were
    // missing, a comparison below would fail.
    ASSERT_NE(third, std::string::npos) << saved;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
}

TEST_F(SaveDocumentTest, ConnectionsToNodesOutsideTheListAreReportedAndLeftOut) {
    // A copy of the list, which holds pointers to the same nodes; the fixture keeps the full one
    // and frees from it.
    std::vector<DocumentNode> nodes = Load(R"({"nodes": [{"node": "Float", "id": 1, "value": 3},
                           {"node": "Floats To Vec3", "id": 2, "slots": {"X": {"default": 0, "id": 1}}},
                           {"node": "Graph", "id": 3, "slots": {"nodes": [1, 2]}}]})");
    // Takes the Float out of the copied list only. The node lives on and stays connected, so the
    // writer meets connections to a node that it has no id for.
    nodes.erase(nodes.begin());
    // Starts after the load, so that only the messages of the save are counted.
    LogCapture log;
    const std::string saved = SaveDocument(nodes);
    // One for the X slot of node 2 and one for the entry in the list of node 3.
    EXPECT_EQ(log.CountAt(Error), 2u);
    // The slot goes altogether, while the list keeps the entries that can still be written.
    EXPECT_EQ(saved.find("\"X\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"nodes\": [2]"), std::string::npos) << saved;
}

// Adds a node that did not come from a file, as an editor would, and checks that it is written
// after the loaded one.
TEST_F(SaveDocumentTest, NewNodesFollowTheLoadedOnes) {
    // A copy again: the added node must not get into the fixture's list, because this test deletes
    // it itself.
    std::vector<DocumentNode> nodes =
        Load(R"({"nodes": [{"node": "Float", "id": 4, "value": 1}]})");
    Node* added = NodeClassRegistry::Instance().Find("Vec3")->Create();
    nodes.push_back(DocumentNode{9, added});
    const std::string saved = SaveDocument(nodes);
    // The save is done and the checks below read only its text; the pointer left in the list is
    // not used again.
    delete added;
    EXPECT_LT(saved.find("\"id\": 4"), saved.find("\"id\": 9")) << saved;
    // The fragment runs from the class name through the id straight to the value, so it also shows
    // that a fresh node gets no name and no position.
    EXPECT_NE(
        saved.find(
            "\"node\": \"Vec3\",\n      \"id\": 9,\n      \"value\": {\"x\": 0, \"y\": 0, \"z\": 0}"),
        std::string::npos)
        << saved;
}

// Adds a temporary folder and a small document for the tests that write to disk.
class SaveDocumentFileTest : public SaveDocumentTest {
protected:
    const std::string text = R"({"nodes": [{"node": "Float", "id": 1, "value": 2}]})";
    TempFolder temp;
};

TEST_F(SaveDocumentFileTest, ReplacesTheFileWithTheSavedText) {
    // An older file is in place first, so the test covers replacing and not just creating.
    temp.Write("demo.vtr", "old");
    std::string error;
    const std::vector<DocumentNode>& nodes = Load(text);
    ASSERT_TRUE(SaveDocumentFile((temp.path / "demo.vtr").string(), nodes, error)) << error;
    EXPECT_EQ(TempFolder::Read(temp.path / "demo.vtr"), SaveDocument(nodes));
    // The text goes through a file with ".part" added to the name, and a successful save must not
    // leave that behind.
    EXPECT_FALSE(std::filesystem::exists(temp.path / "demo.vtr.part"));
}

TEST_F(SaveDocumentFileTest, ALinkStaysALinkAndItsTargetIsReplaced) {
    temp.Write("real/demo.vtr", "old");
    // A relative link target counts from the folder of the link, so this one leads to
    // real/demo.vtr inside the temporary folder.
    std::filesystem::create_symlink("real/demo.vtr", temp.path / "demo.vtr");
    std::string error;
    const std::vector<DocumentNode>& nodes = Load(text);
    ASSERT_TRUE(SaveDocumentFile((temp.path / "demo.vtr").string(), nodes, error)) << error;
    // Renaming a new file over the link's own path would turn the link into a plain file and leave
    // the target with the old text.
    EXPECT_TRUE(std::filesystem::is_symlink(temp.path / "demo.vtr"));
    EXPECT_EQ(TempFolder::Read(temp.path / "real/demo.vtr"), SaveDocument(nodes));
}

TEST_F(SaveDocumentFileTest, AFailureSaysWhyAndLeavesWhatWasThere) {
    // Puts a file in the folder, so that the folder exists as a target and any damage to it would
    // show.
    temp.Write("folder/inside", "kept");
    // The reasons are the system's own words for the two errors: the target is a folder, or the
    // folder it should go into does not exist.
    const struct {
        const char* target;
        const char* reason;
    } cases[] = {
        {"folder", "Is a directory"},
        {"missing/demo.vtr", "No such file or directory"},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::string path = (temp.path / c.target).string();
        EXPECT_FALSE(SaveDocumentFile(path, Load(text), error));
        // The message names the path as the caller gave it, without the ".part" of the
        // intermediate file.
        EXPECT_EQ(error, "Cannot write " + path + ": " + c.reason);
        // A failed save has to clean up as well, whether it failed before or after the
        // intermediate file was made.
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
    EXPECT_EQ(TempFolder::Read(temp.path / "folder/inside"), "kept");
}

}  // namespace
