// Structure edits through the control port on the bundled production: nodes
// added, connected, removed, copied and pasted, each one undo step that puts
// back every connection in its place, and every refusal changing nothing.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>

#include "EditTestDocument.h"
#include "app/ShaderFolder.h"
#include "render/EngineServices.h"
#include "shaders/StubLibrary.h"
#include "support/ScopedService.h"
#include "system/System.h"
#include "edit/ControlDispatcher.h"
#include "edit/StillTransport.h"
#include "edit/EditSession.h"
#include "graph/Node.h"
#include "graph/Slot.h"
#include "support/ImportFixtures.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace {


// Gives each test a freshly loaded production with an edit session attached. Tests send JSON lines
// to the port through Ask or Done, then compare the model's saved text with the text taken at
// set-up, so a change anywhere in the document shows, not only in the nodes a test looks at.
class StructureRequestsTest : public EditDocumentTest {
protected:
    void SetUp() override {
        EditDocumentTest::SetUp();
        // A "Solid Material" takes its slots from the bundled stubs.
        LoadShaderFolder(System::ToWide(CADENCE_SOURCE_DIR "/production/engine/main/"));
        // The pointer refers to an element of the fixture's deque, so it stays valid when a test
        // loads a second document.
        model = &LoadFile(CADENCE_SOURCE_DIR "/production/demo.vtr");
        session.Attach(model);
        // Taken from the saver, not from the file's own bytes, so later comparisons set saver
        // output against saver output and differences in the file's formatting do not matter.
        original = Saved(*model);
    }
    void TearDown() override {
        session.Detach();  // the history frees the nodes it holds out first
        EditDocumentTest::TearDown();
    }

    // Sends one request line and parses the reply without judging it; the refusal tests use it
    // directly because they expect "ok" to be false.
    rapidjson::Document Ask(const std::string& line) {
        rapidjson::Document reply;
        reply.Parse(port.Handle(line).c_str());
        EXPECT_TRUE(reply.IsObject());
        return reply;
    }
    rapidjson::Document Done(const std::string& line) {
        rapidjson::Document reply = Ask(line);
        // The member check matters because a reply without "error" cannot be indexed for it. The
        // failure is not fatal, so the caller still receives the reply.
        EXPECT_TRUE(reply["ok"].GetBool())
            << line << ": " << (reply.HasMember("error") ? reply["error"].GetString() : "");
        return reply;
    }
    int AddNode(const std::string& line) { return Done(line)["element"]["id"].GetInt(); }
    // Lists the ids wired into an input slot, in slot order. A multi slot gives its whole source
    // list; a single slot gives one id, or none when it is unconnected or on its default. The node
    // and the slot must exist, as neither pointer is checked.
    std::vector<int> Sources(int id, const char* slot) {
        std::vector<int> ids;
        const Slot* input = model->Find(id)->FindInput(slot);
        for (const Node* source : input->RawSources()) ids.push_back(*model->IdOf(source));
        if (!input->IsMulti() && input->RawSource() && !input->UsesDefault())
            ids.push_back(*model->IdOf(input->RawSource()));
        return ids;
    }

    LogCapture log;
    // Members are built in this order and destroyed in reverse, so the library exists before its
    // address is installed and outlives the installation. The port comes after the session and
    // target it is built from for the same reason.
    StubLibrary library;
    ScopedService<StubLibrary> installed{EngineServices::stubLibrary, &library};
    DocumentModel* model = nullptr;
    EditSession session;
    StillTransport target;
    ControlDispatcher port{session, target};
    std::string original;
};

TEST_F(StructureRequestsTest, ANewSceneIsBuiltAndEachRequestUndoesAsOneStep) {
    const int camera = AddNode(R"({"do": "add", "node": "Camera", "name": "new camera",
        "element": {"slots": {"Distance": {"default": 9}}}})");
    // The fractional x is there for the position check further down: 10.7 must come back as 10.
    const int scene = AddNode(R"({"do": "add", "node": "Scene", "position": {"x": 10.7, "y": 3}})");
    const int drawable = AddNode(R"({"do": "add", "node": "Drawable"})");
    const int clip = AddNode(
        R"({"do": "add", "node": "Clip", "element": {"slots": {"Track": {"default": 3},
            "Clip Length": {"default": 8}}}})");
    EXPECT_EQ(camera, 113);  // one above the largest id
    Done(R"({"do": "connect", "from": 1, "to": )" + std::to_string(drawable) +
         R"(, "slot": "Mesh"})");
    Done(R"({"do": "connect", "from": 19, "to": )" + std::to_string(drawable) +
         R"(, "slot": "Material"})");
    Done(R"({"do": "connect", "from": )" + std::to_string(drawable) + R"(, "to": )" +
         std::to_string(scene) + R"(, "slot": "Drawables"})");
    Done(R"({"do": "connect", "from": )" + std::to_string(camera) + R"(, "to": )" +
         std::to_string(scene) + R"(, "slot": "Camera"})");
    Done(R"({"do": "connect", "from": )" + std::to_string(scene) + R"(, "to": )" +
         std::to_string(clip) + R"(, "slot": "scene"})");
    // Index 1 asks for the second place in the list of clips, and the reply's element is expected
    // to show the new clip there already.
    rapidjson::Document movie = Done(R"({"do": "connect", "from": )" + std::to_string(clip) +
                                     R"(, "to": 104, "slot": "clips", "index": 1})");
    EXPECT_EQ(movie["element"]["slots"]["clips"][1].GetInt(), clip);
    rapidjson::Document placed = Done(R"({"do": "get", "id": )" + std::to_string(scene) + "}");
    EXPECT_EQ(placed["element"]["position"]["x"].GetDouble(), 10) << "floored as a document's";
    const std::string built = Saved(*model);
    // Four adds and six connects make ten steps; the "get" request in between must not add one.
    EXPECT_EQ(session.History().UndoCount(), 10u);
    // Undo returns false once nothing is left, so the loop walks the whole history back. The redo
    // loop then has to rebuild the same text, ids and list places included.
    while (session.History().Undo()) {}
    EXPECT_EQ(Saved(*model), original);
    while (session.History().Redo()) {}
    EXPECT_EQ(Saved(*model), built);
}

// A node other nodes use goes with its connections, and comes back with each
// in its place of every list.
TEST_F(StructureRequestsTest, RemovingAUsedNodeCutsItsConnectionsAndUndoPutsThemBack) {
    // Between them, nodes 48 and 77 fill the scene's Camera slot and one place in its Drawables
    // list, so a single request covers both a single slot and a multi slot.
    const std::vector<int> drawables = Sources(78, "Drawables");
    // The comparison after undo checks order as well as membership, which would prove little on a
    // very short list.
    ASSERT_GE(drawables.size(), 3u);
    rapidjson::Document reply = Done(R"({"do": "remove", "ids": [48, 77]})");
    EXPECT_EQ(reply["removed"].Size(), 2u);
    std::vector<std::string> cut;
    // Each cut connection becomes a string such as "78 Drawables", the id of the node that lost a
    // source and the slot it lost it from. The searches below allow further entries, since other
    // nodes may have used the removed ones too.
    for (const auto& item : reply["disconnected"].GetArray())
        cut.push_back(std::to_string(item["id"].GetInt()) + " " + item["slot"].GetString());
    EXPECT_NE(std::find(cut.begin(), cut.end(), "78 Drawables"), cut.end());
    EXPECT_NE(std::find(cut.begin(), cut.end(), "78 Camera"), cut.end());
    EXPECT_EQ(model->Find(48), nullptr);
    EXPECT_TRUE(Sources(78, "Camera").empty());
    EXPECT_EQ(Sources(78, "Drawables").size(), drawables.size() - 1);
    Done(R"({"do": "undo"})");
    EXPECT_EQ(Sources(78, "Drawables"), drawables);
    // The list above covers one slot; the whole text also covers the Camera slot and other places
    // the two nodes were connected.
    EXPECT_EQ(Saved(*model), original);
    Done(R"({"do": "redo"})");
    EXPECT_EQ(model->Find(77), nullptr);
}

struct Refusal {
    const char* line;
    const char* error;  // a piece of the sentence
};

TEST_F(StructureRequestsTest, RefusalsNameTheFaultAndChangeNothing) {
    // Several cases depend on what the production holds. Node 106 already feeds 112, so connecting
    // 112 back into 106 closes a loop two nodes long, while 106 into itself is the shortest one.
    // Node 47 is already among the drawables of 78, so adding it again is a duplicate. Removing 24
    // together with the unknown 999 must leave 24 in place as well: one bad id refuses the whole
    // request.
    const Refusal cases[] = {
        {R"({"do": "add", "node": "Teapot"})", "No node class is called \"Teapot\""},
        {R"({"do": "add", "node": "Document"})", "cannot be added"},
        {R"({"do": "add", "node": "Float", "id": 24})", "The id 24 is taken"},
        {R"({"do": "add", "node": "Float", "element": {"value": "high"}})", "\"value\""},
        {R"({"do": "add", "node": "Texture", "element": {"width": 0, "height": 2,
            "type": "RGBA8", "base64": "AAAA"}})",
         "texture size 0 x 2 is outside"},
        {R"({"do": "add", "node": "Float", "element": 3})", "\"element\" must be an object"},
        {R"({"do": "connect", "from": 24, "to": 47, "slot": "Mesh"})",
         "slot \"Mesh\" of node 47 (Drawable) takes a mesh; node 24 (Float) gives a float"},
        {R"({"do": "connect", "from": 1, "to": 47, "slot": "Meshes"})", "has no input slot"},
        {R"({"do": "connect", "from": 999, "to": 47, "slot": "Mesh"})", "No node has the id 999"},
        {R"({"do": "connect", "from": 106, "to": 106, "slot": "nodes"})",
         "node 106 would depend on itself: 106 \u2192 106"},
        {R"({"do": "connect", "from": 112, "to": 106, "slot": "nodes"})",
         "node 106 would depend on itself: 106 \u2192 112 \u2192 106"},
        {R"({"do": "connect", "from": 99, "to": 78, "slot": "Drawables"})", "takes a drawable"},
        {R"({"do": "connect", "from": 47, "to": 78, "slot": "Drawables"})", "already a source"},
        {R"({"do": "connect", "from": 1, "to": 47, "slot": "Mesh", "index": 0})",
         "\"index\" places a source in a multi slot"},
        {R"({"do": "disconnect", "to": 78, "slot": "Drawables"})", "\"from\" must name"},
        {R"({"do": "disconnect", "to": 78, "slot": "Drawables", "from": 24})", "not a source"},
        {R"({"do": "disconnect", "to": 47, "slot": "Mesh", "from": 24})", "is not connected"},
        {R"({"do": "remove", "ids": [24, 999]})", "No node has the id 999"},
        {R"({"do": "remove", "ids": [112]})", "\"Document\" node cannot be removed"},
        {R"({"do": "remove", "ids": []})", "non-empty array"},
        {R"({"do": "paste", "text": "nodes"})", "The fragment is not JSON"},
        {R"({"do": "paste", "text": "{\"nodes\": []}"})", "holds no \"nodes\""},
        {R"({"do": "paste", "text": "{\"nodes\": [{\"node\": \"Document\", \"id\": 1}]}"})",
         "cannot hold a \"Document\""},
        {R"({"do": "copy", "ids": [999]})", "No node has the id 999"},
        {R"({"do": "rename", "id": 999, "name": "x"})", "No node has the id 999"},
        {R"({"do": "move", "id": 24, "x": "left", "y": 0})", "\"x\" must be a number"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.line);
        rapidjson::Document reply = Ask(c.line);
        // Fatal, because the next line reads "error", which only a refusal is sure to carry.
        ASSERT_FALSE(reply["ok"].GetBool());
        EXPECT_NE(std::string(reply["error"].GetString()).find(c.error), std::string::npos)
            << reply["error"].GetString();
    }
    // Checked once after the whole table, so a failure here does not tell which request left a
    // change behind. To find it, move both checks into the loop.
    EXPECT_EQ(session.History().UndoCount(), 0u);
    EXPECT_EQ(Saved(*model), original);
}

// A copy from one production lands in another with fresh ids: its own links
// follow it, a link to a node of the same id and class is kept, others drop.
TEST_F(StructureRequestsTest, CopiedNodesPasteIntoAnotherDocumentWithFreshIds) {
    const std::string text = Done(R"({"do": "copy", "ids": [17, 18, 47]})")["text"].GetString();
    // The target document is laid out to meet each outcome for a link that leaves the copied set.
    // Node 6 matches the drawable's mesh in id and class. Nodes 19 and 15 have the ids of a
    // material and a spline but are of class Float. Id 16 is absent.
    DocumentModel& other = Load(R"({"nodes": [
        {"node": "Static Mesh", "id": 6, "format": 1, "vertexcount": 3,
         "vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0]},
        {"node": "Float", "id": 19, "value": 1},
        {"node": "Float", "id": 15, "value": 2}]})");
    EditSession elsewhere;
    elsewhere.Attach(&other);
    // A second port on its own session, so the paste goes to the other document and its history
    // while the fixture's session stays on the production.
    ControlDispatcher otherPort(elsewhere, target);
    rapidjson::Document reply;
    reply.Parse(otherPort
                    .Handle(R"({"do": "paste", "x": 100, "y": 50, "text": )" +
                            [&text] {
                                // The fragment is JSON itself and has to travel inside a JSON
                                // string, so quotes and backslashes get a backslash: {"id": 17}
                                // becomes {\"id\": 17}. Nothing else is escaped, so the fragment
                                // must hold no raw line breaks.
                                std::string quoted = "\"";
                                for (char c : text) {
                                    if (c == '"' || c == '\\') quoted += '\\';
                                    quoted += c;
                                }
                                return quoted + "\"";
                            }() +
                            "}")
                    .c_str());
    ASSERT_TRUE(reply["ok"].GetBool()) << reply["error"].GetString();
    // The reply's "ids" object maps each copied id, written as a string key, to the id its copy
    // received.
    const int drawable = reply["ids"]["47"].GetInt();
    const int vector = reply["ids"]["17"].GetInt();
    // The largest id in the target document is 19, so a fresh id has to lie above it.
    EXPECT_GT(drawable, 19);
    const Node& pasted = *other.Find(drawable);
    EXPECT_EQ(pasted.FindInput("Mesh")->RawSource(), other.Find(6)) << "same id and class";
    EXPECT_EQ(pasted.FindInput("Material")->RawSource(), nullptr) << "node 19 is no material";
    EXPECT_TRUE(other.Find(vector)->FindInput("X")->UsesDefault()) << "node 15 is no spline here";
    EXPECT_TRUE(other.Find(vector)->FindInput("Y")->UsesDefault()) << "no node 16 here";
    ASSERT_TRUE(elsewhere.Undo());
    // One undo takes out the whole paste and leaves the three nodes the document was loaded with.
    EXPECT_EQ(other.Size(), 3u);
    // The undone paste is still held by this history, which has to release its nodes before
    // teardown frees the model, as in the fixture's own TearDown.
    elsewhere.Detach();
}

TEST_F(StructureRequestsTest, DuplicatesKeepTheirInputsFromOutsideAndSitOffset) {
    rapidjson::Document reply = Done(R"({"do": "duplicate", "ids": [47]})");
    const int copy = reply["ids"]["47"].GetInt();
    // Only node 47 is duplicated, so its mesh and material lie outside the copied set; the copy
    // must share those very nodes instead of losing the links or getting copies of them.
    EXPECT_EQ(Sources(copy, "Mesh"), Sources(47, "Mesh"));
    EXPECT_EQ(Sources(copy, "Material"), Sources(47, "Material"));
    const Vec2 from = model->Find(47)->GetPosition();
    const Vec2 to = model->Find(copy)->GetPosition();
    EXPECT_EQ(to.x - from.x, 40);
    EXPECT_EQ(to.y - from.y, 40);
    Done(R"({"do": "undo"})");
    EXPECT_EQ(Saved(*model), original);
}

// A model imported through the port: one step that adds its nodes, its group
// to the scene asked for and its graph to the document's graphs.
TEST_F(StructureRequestsTest, AnImportedModelJoinsTheSceneAsOneStep) {
    TempFolder temp;
    temp.Write("cube.gltf", ImportFixtures::CubeGltf(Vec3(0, 1, 0), Vec4(1, 0.5f, 0, 1), ""));
    const std::string file = (temp.path / "cube.gltf").string();
    // The counts are taken before the import, so the checks below ask for exactly one more source
    // in each list, whatever the production holds.
    const size_t drawables = Sources(78, "Drawables").size();
    const size_t graphs = Sources(112, "graphs").size();
    rapidjson::Document reply = Done(R"({"do": "import", "scene": 78, "file": ")" + file + R"("})");
    EXPECT_GT(reply["ids"].MemberCount(), 3u);
    EXPECT_EQ(Sources(78, "Drawables").size(), drawables + 1);
    EXPECT_EQ(Sources(112, "graphs").size(), graphs + 1);
    // Several nodes and two connections to existing nodes still count as one step, so the single
    // undo below must bring back the whole text.
    EXPECT_EQ(session.History().UndoCount(), 1u);
    Done(R"({"do": "undo"})");
    EXPECT_EQ(Saved(*model), original);

    const Refusal refused[] = {
        {R"({"do": "import", "file": "no-such-model.obj"})", "no-such-model.obj"},
        {R"({"do": "import", "scene": 24, "file": "cube.gltf"})", "Node 24 is not a \"Scene\""},
    };
    for (const Refusal& c : refused) {
        rapidjson::Document answer = Ask(c.line);
        ASSERT_FALSE(answer["ok"].GetBool());
        EXPECT_NE(std::string(answer["error"].GetString()).find(c.error), std::string::npos)
            << answer["error"].GetString();
    }
    EXPECT_EQ(Saved(*model), original);
}

// A payload replaced as the loader reads it, and put back by undo.
TEST_F(StructureRequestsTest, PayloadsAreReplacedAsOneStepAndPutBack) {
    // Three kinds of payload: keys for node 12, vertices for node 1 and pixels for node 7. The
    // sizes have to agree with the data, as in the mesh, where a vertexcount of 3 goes with nine
    // numbers, three to a vertex.
    const char* const requests[] = {
        R"({"do": "payload", "id": 12, "element": {"base": [{"time": 0, "value": 3,
            "autotangent": true, "breakpoint": false, "linear": false}]}})",
        R"({"do": "payload", "id": 1, "element": {"format": 1, "vertexcount": 3,
            "vertices": [0, 0, 0, 1, 0, 0, 0, 1, 0]}})",
        R"({"do": "payload", "id": 7, "element": {"width": 1, "height": 1, "type": "RGBA8",
            "base64": "AAAA/w=="}})",
    };
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        rapidjson::Document reply = Done(request);
        const std::string changed = Saved(*model);
        // Without this check a request that did nothing would pass the undo and redo comparisons
        // below.
        EXPECT_NE(changed, original);
        Done(R"({"do": "undo"})");
        EXPECT_EQ(Saved(*model), original);
        Done(R"({"do": "redo"})");
        EXPECT_EQ(Saved(*model), changed);
        // Undone once more so that the next request starts from the production's own state, as its
        // first comparison expects.
        Done(R"({"do": "undo"})");
    }
    // A Float's value is an ordinary field, so node 24 has no payload to replace. The other two
    // cases aim at nodes that do have one, with an incomplete and a wrongly typed element.
    const Refusal refused[] = {
        {R"({"do": "payload", "id": 24, "element": {"value": 1}})", "has no payload"},
        {R"({"do": "payload", "id": 1, "element": {"format": 1}})", "\"vertexcount\""},
        {R"({"do": "payload", "id": 12, "element": []})", "must be an object"},
    };
    for (const Refusal& c : refused) {
        rapidjson::Document answer = Ask(c.line);
        ASSERT_FALSE(answer["ok"].GetBool()) << c.line;
        EXPECT_NE(std::string(answer["error"].GetString()).find(c.error), std::string::npos)
            << answer["error"].GetString();
    }
    EXPECT_EQ(Saved(*model), original);
}

TEST_F(StructureRequestsTest, RenameAndMoveAreStepsOfTheirOwn) {
    rapidjson::Document renamed = Done(R"({"do": "rename", "id": 24, "name": "ring size"})");
    EXPECT_STREQ(renamed["element"]["name"].GetString(), "ring size");
    rapidjson::Document moved = Done(R"({"do": "move", "id": 24, "x": -3.5, "y": 7.9})");
    // Positions are floored, not cut off toward zero: -3.5 becomes -4, where truncation would give
    // -3. For the positive 7.9 both ways give 7, so the negative value is the one that tells them
    // apart.
    EXPECT_EQ(moved["element"]["position"]["x"].GetDouble(), -4);
    EXPECT_EQ(moved["element"]["position"]["y"].GetDouble(), 7);
    // Two undos, one for the move and one for the rename; had the two been merged into one step,
    // the second request would have nothing to undo.
    Done(R"({"do": "undo"})");
    Done(R"({"do": "undo"})");
    EXPECT_EQ(Saved(*model), original);
}

}  // namespace
