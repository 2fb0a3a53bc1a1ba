// The control port's requests without a socket or a window: each request
// kind answered with its fields, edits as undo steps, and malformed requests
// refused with a sentence and nothing changed.
#include "edit/ControlDispatcher.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <vector>

#include "EditTestDocument.h"
#include "document/SaveDocument.h"
#include "edit/ControlTarget.h"
#include "edit/EditSession.h"
#include "edit/ValueEdits.h"
#include "support/LogCapture.h"

namespace {

// Holds one target for each kind of edit: a value node, a spline with one key, a vector slot and
// number slots, plus a movie that refers to the clip. The ids have gaps, so an id mistaken for an
// index finds the wrong node or none.
const char* const Document = R"({"nodes": [
    {"node": "Float", "id": 1, "name": "speed", "value": 2},
    {"node": "Float Spline", "id": 4,
     "base": [{"time": 0, "value": 1, "autotangent": true, "breakpoint": false, "linear": false}]},
    {"node": "Camera", "id": 5, "slots": {"Target": {"default": {"x": 0, "y": 1, "z": 0}}}},
    {"node": "Clip", "id": 7, "slots": {"Start time": {"default": 4}, "Clip Length": {"default": 8}}},
    {"node": "Movie", "id": 9, "slots": {"clips": [7]}}
]})";

// A transport that only remembers what it was told.
class RecordingTarget : public ControlTarget {
public:
    TransportState Transport() const override { return state; }
    // Clamps to 0 to 12, the length in the state below, so a seek to 99 ends at 12. The reply can
    // then be told apart from a mere echo of the request.
    void Seek(float beat) override { state.beat = beat < 0 ? 0 : beat > 12 ? 12 : beat; }
    void Play() override { state.playing = true; }
    void Pause() override { state.playing = false; }
    // Takes any range unchecked. The refusals that the tests expect for a reversed or negative
    // range therefore have to come from the dispatcher.
    void SetLoop(float from, float to) override {
        state.looping = true;
        state.loopFrom = from;
        state.loopTo = to;
    }
    void ClearLoop() override { state.looping = false; }
    bool Save(std::string& file, size_t& bytes, std::string& error) override {
        // Nothing is written; the counter lets a test tell that a save request got through, and
        // that refused requests did not cause one.
        ++saves;
        file = "demo.vtr";
        bytes = 1234;
        return true;
    }
    // A folder "missing/" cannot be written, as the preview finds out when it writes.
    bool WriteFrame(const std::string& file, int& widthPx, int& heightPx,
                    std::string& error) override {
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        if (file.rfind("missing/", 0) == 0) {
            error = "Cannot write " + file + ": No such file or directory.";
            return false;
        }
        // Recorded after the check, so a write that failed leaves the list as it was.
        frames.push_back(file);
        widthPx = 320;
        heightPx = 180;
        return true;
    }

    // At beat 2.5 of 12 with 120 beats per minute, neither playing nor looping; the state test
    // expects these numbers in the reply.
    TransportState state{2.5f, 12, 120, false, false, 0, 0};
    int saves = 0;
    std::vector<std::string> frames;  // files written
};

class ControlDispatcherTest : public EditDocumentTest {
protected:
    void SetUp() override {
        // The base fixture is set up before its Load is used.
        EditDocumentTest::SetUp();
        nodes = &Load(Document);
        // Requests on nodes are refused until a document is attached to the session.
        session.Attach(nodes);
    }

    // Sends one request and parses the answer. Each reply that passes through here is checked to
    // be a single line holding a JSON object with "ok", whether the request succeeded or was
    // refused. The checks are EXPECTs because ASSERT macros need a function that returns void.
    rapidjson::Document Ask(const std::string& line) {
        const std::string text = dispatcher.Handle(line);
        EXPECT_EQ(text.find('\n'), std::string::npos) << text;
        rapidjson::Document reply;
        reply.Parse(text.c_str());
        EXPECT_TRUE(reply.IsObject()) << text;
        EXPECT_TRUE(reply.HasMember("ok")) << text;
        return reply;
    }

    DocumentModel* nodes = nullptr;
    EditSession session;
    RecordingTarget target;
    // Built from the session and the target, so it has to be declared after both: members are
    // initialised in the order of declaration.
    ControlDispatcher dispatcher{session, target};
};

TEST_F(ControlDispatcherTest, StateReportsTransportHistoryAndTheEchoedTag) {
    rapidjson::Document reply = Ask(R"({"do": "state", "tag": {"n": [1, 2]}})");
    ASSERT_TRUE(reply["ok"].GetBool());
    EXPECT_EQ(reply["beat"].GetDouble(), 2.5);
    EXPECT_EQ(reply["length"].GetDouble(), 12);
    EXPECT_EQ(reply["bpm"].GetDouble(), 120);
    EXPECT_FALSE(reply["playing"].GetBool());
    // Without a loop the member is present and null; with one it is an array of the two beats.
    EXPECT_TRUE(reply["loop"].IsNull());
    EXPECT_FALSE(reply["unsaved"].GetBool());
    EXPECT_EQ(reply["undo"].GetInt(), 0);
    EXPECT_EQ(reply["redo"].GetInt(), 0);
    // The tag comes back as it was sent, nested values included, so a client can use any JSON
    // value to match replies to requests.
    EXPECT_EQ(reply["tag"]["n"][1].GetInt(), 2);
}

TEST_F(ControlDispatcherTest, TransportRequestsAnswerWhereTheyLeavePlayback) {
    EXPECT_EQ(Ask(R"({"do": "seek", "beat": 7.5})")["beat"].GetDouble(), 7.5);
    // The answer gives the beat the transport ended on, 12, and not the 99 that was asked for.
    EXPECT_EQ(Ask(R"({"do": "seek", "beat": 99})")["beat"].GetDouble(), 12);
    Ask(R"({"do": "play"})");
    EXPECT_TRUE(target.state.playing);
    Ask(R"({"do": "pause"})");
    EXPECT_FALSE(target.state.playing);
    rapidjson::Document loop = Ask(R"({"do": "loop", "from": 2, "to": 6})");
    ASSERT_TRUE(loop["loop"].IsArray());
    EXPECT_EQ(loop["loop"][0].GetDouble(), 2);
    EXPECT_EQ(loop["loop"][1].GetDouble(), 6);
    // Switching the loop off takes "off" alone, without a range, and the same reply already shows
    // the loop as null.
    EXPECT_TRUE(Ask(R"({"do": "loop", "off": true})")["loop"].IsNull());
}

TEST_F(ControlDispatcherTest, NodesAreListedInDocumentOrderWithTheirClassAndName) {
    rapidjson::Document reply = Ask(R"({"do": "nodes"})");
    ASSERT_TRUE(reply["ok"].GetBool());
    const rapidjson::Value& list = reply["nodes"];
    ASSERT_EQ(list.Size(), 5u);
    EXPECT_EQ(list[0]["id"].GetInt(), 1);
    EXPECT_STREQ(list[0]["node"].GetString(), "Float");
    EXPECT_STREQ(list[0]["name"].GetString(), "speed");
    EXPECT_EQ(list[4]["id"].GetInt(), 9);
    EXPECT_STREQ(list[4]["node"].GetString(), "Movie");
    // A node without a name is listed with an empty string instead of lacking the member, so
    // readers need no extra check.
    EXPECT_STREQ(list[4]["name"].GetString(), "");
}

TEST_F(ControlDispatcherTest, EditsAnswerWithTheElementAndUndoAsOneStepEach) {
    // The saved text is the reference for the undo check below: it covers the whole document, not
    // just the members that were edited.
    const std::string original = Saved(*nodes);
    rapidjson::Document moved = Ask(R"({"do": "set", "id": 7, "slot": "Start time", "value": 6})");
    ASSERT_TRUE(moved["ok"].GetBool());
    EXPECT_EQ(moved["element"]["slots"]["Start time"]["default"].GetDouble(), 6);
    EXPECT_EQ(Ask(R"({"do": "set", "id": 1, "value": 0.25})")["element"]["value"].GetDouble(),
              0.25);
    rapidjson::Document camera =
        Ask(R"({"do": "set", "id": 5, "slot": "Target", "value": [1, 2, 3]})");
    // The value was sent as an array, but the element answers in the document's form, an object
    // with x, y and z.
    EXPECT_EQ(camera["element"]["slots"]["Target"]["default"]["z"].GetDouble(), 3);
    rapidjson::Document keyed = Ask(
        R"({"do": "key", "id": 4, "component": "base", "time": 2, "value": 5, "linear": true})");
    ASSERT_TRUE(keyed["ok"].GetBool());
    const rapidjson::Value& keys = keyed["element"]["base"];
    ASSERT_EQ(keys.Size(), 2u);
    EXPECT_EQ(keys[1]["value"].GetDouble(), 5);
    EXPECT_TRUE(keys[1]["linear"].GetBool());
    // The request did not mention "autotangent", so a new key is automatic unless told otherwise.
    EXPECT_TRUE(keys[1]["autotangent"].GetBool());
    // The spline had its own key at time 0 and the new one at time 2; removing the first leaves
    // one.
    EXPECT_EQ(Ask(R"({"do": "unkey", "id": 4, "component": "base", "time": 0})")["element"]["base"]
                  .Size(),
              1u);

    rapidjson::Document state = Ask(R"({"do": "state"})");
    EXPECT_TRUE(state["unsaved"].GetBool());
    // Three sets, one key and one unkey make five steps; asking for the state adds none.
    EXPECT_EQ(state["undo"].GetInt(), 5);
    // Each undo moves one step across, so undo and redo always add up to 5: first 4 and 1, at the
    // end 0 and 5.
    for (int left = 4; left >= 0; --left) {
        rapidjson::Document undone = Ask(R"({"do": "undo"})");
        EXPECT_EQ(undone["undo"].GetInt(), left);
        EXPECT_EQ(undone["redo"].GetInt(), 5 - left);
    }
    EXPECT_EQ(Saved(*nodes), original);
    // The history is empty by now, and one more undo is refused instead of being accepted without
    // effect.
    EXPECT_FALSE(Ask(R"({"do": "undo"})")["ok"].GetBool());
    // The refused undo must not have cost the redo steps: one redo brings back the first edit.
    EXPECT_EQ(Ask(R"({"do": "redo"})")["undo"].GetInt(), 1);

    rapidjson::Document saved = Ask(R"({"do": "save"})");
    EXPECT_STREQ(saved["file"].GetString(), "demo.vtr");
    EXPECT_EQ(saved["bytes"].GetInt(), 1234);
    EXPECT_EQ(target.saves, 1);
}

TEST_F(ControlDispatcherTest, FrameAnswersWithTheFileAndThePictureSize) {
    rapidjson::Document reply = Ask(R"({"do": "frame", "file": "shots/a.png", "tag": 3})");
    ASSERT_TRUE(reply["ok"].GetBool());
    EXPECT_STREQ(reply["file"].GetString(), "shots/a.png");
    EXPECT_EQ(reply["width"].GetInt(), 320);
    EXPECT_EQ(reply["height"].GetInt(), 180);
    EXPECT_EQ(reply["tag"].GetInt(), 3);
    EXPECT_EQ(target.frames, std::vector<std::string>{"shots/a.png"});
    // Writing a picture does not edit the document, so it leaves nothing to undo.
    EXPECT_EQ(session.History().UndoCount(), 0u);
}

TEST_F(ControlDispatcherTest, GetAnswersTheElementAsTheWriterWritesIt) {
    rapidjson::Document reply = Ask(R"({"do": "get", "id": 9})");
    ASSERT_TRUE(reply["ok"].GetBool());
    EXPECT_STREQ(reply["element"]["node"].GetString(), "Movie");
    // Connections appear as the ids of the connected nodes, here clip 7, as they do in the
    // document.
    EXPECT_EQ(reply["element"]["slots"]["clips"][0].GetInt(), 7);
}

// Whatever get answers, set takes back: vectors as objects or arrays, a slot
// as its default or as the whole description the element holds.
TEST_F(ControlDispatcherTest, SetTakesEveryFormGetAnswers) {
    // The last form carries a "w" that the three-part slot has no place for; it is ignored, not
    // refused.
    const char* const requests[] = {
        R"({"do": "set", "id": 5, "slot": "Target", "value": {"x": 4, "y": 5, "z": 6}})",
        R"({"do": "set", "id": 5, "slot": "Target", "value": [4, 5, 6]})",
        R"({"do": "set", "id": 5, "slot": "Target", "value": {"default": {"x": 4, "y": 5, "z": 6}}})",
        R"({"do": "set", "id": 5, "slot": "Target", "value": {"x": 4, "y": 5, "z": 6, "w": 1}})",
    };
    for (const char* request : requests) {
        SCOPED_TRACE(request);
        rapidjson::Document reply = Ask(request);
        ASSERT_TRUE(reply["ok"].GetBool()) << reply["error"].GetString();
        const rapidjson::Value& target = reply["element"]["slots"]["Target"]["default"];
        EXPECT_EQ(target["x"].GetDouble(), 4);
        EXPECT_EQ(target["z"].GetDouble(), 6);
    }
    // The first request changes the target from 0, 1, 0 to 4, 5, 6. The other three ask for the
    // value already there, so the count stays at 1.
    EXPECT_EQ(session.History().UndoCount(), 1u) << "the same value again is no new step";
}

// A request that arrives while a panel holds a drag open: the drag and the
// request are two steps, and the port's undo takes back only its own.
TEST_F(ControlDispatcherTest, ARequestDuringAPanelDragIsAStepOfItsOwn) {
    EditHistory& history = session.History();
    std::string error;
    // From here to EndGesture the history is in the middle of a drag, and the request below has to
    // get past it without joining it.
    history.BeginGesture();
    history.ApplyInGesture(ValueEdits::SetSlotDefault(*nodes, 7, "Start time", 5.0f, error));
    ASSERT_TRUE(Ask(R"({"do": "set", "id": 1, "value": 9})")["ok"].GetBool());
    // The drag goes on after the request. Its two changes, to 5 and then to 6, still have to end
    // up in one step.
    history.ApplyInGesture(ValueEdits::SetSlotDefault(*nodes, 7, "Start time", 6.0f, error));
    history.EndGesture();
    EXPECT_EQ(history.UndoCount(), 2u);
    ASSERT_TRUE(Ask(R"({"do": "undo"})")["ok"].GetBool());
    // Back to 2, the value from the document, while the drag's last value of 6 is still in place
    // below.
    EXPECT_EQ(Ask(R"({"do": "get", "id": 1})")["element"]["value"].GetDouble(), 2);
    EXPECT_EQ(
        Ask(R"({"do": "get", "id": 7})")["element"]["slots"]["Start time"]["default"].GetDouble(),
        6)
        << "the drag stays";
    ASSERT_TRUE(Ask(R"({"do": "redo"})")["ok"].GetBool());
    EXPECT_EQ(Ask(R"({"do": "get", "id": 1})")["element"]["value"].GetDouble(), 9);
}

// Every value node and value slot of the bundled production, sent back as
// get answered it, leaves the document's bytes as they were.
TEST_F(ControlDispatcherTest, TheBundledProductionsValuesRoundTripThroughGetAndSet) {
    // Keeps what loading the large document logs inside this test.
    LogCapture log;
    DocumentModel& production = LoadFile(CADENCE_SOURCE_DIR "/production/demo.vtr");
    // The fixture's session is attached to the small document, so the production gets a session
    // and a dispatcher of its own. The shared target is not affected, because only get and set
    // requests are sent.
    EditSession bundled;
    bundled.Attach(&production);
    ControlDispatcher port(bundled, target);
    const std::string original = Saved(production);
    rapidjson::StringBuffer buffer;
    // Counts the requests, so that a loop that skipped nearly everything cannot pass as a success.
    size_t sent = 0;
    auto send = [&](const rapidjson::Value& request) {
        // The buffer is reused, and without clearing it each request would be appended to the ones
        // before it.
        buffer.Clear();
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        request.Accept(writer);
        rapidjson::Document reply;
        // The view points into the buffer, which stays unchanged until the next call of send.
        reply.Parse(port.Handle(std::string_view(buffer.GetString(), buffer.GetSize())).c_str());
        EXPECT_TRUE(reply["ok"].GetBool()) << buffer.GetString();
        ++sent;
    };
    for (const DocumentNode& entry : production.Nodes()) {
        rapidjson::Document reply;
        reply.Parse(
            port.Handle(R"({"do": "get", "id": )" + std::to_string(entry.id) + "}").c_str());
        ASSERT_TRUE(reply["ok"].GetBool());
        const rapidjson::Value& element = reply["element"];
        // The requests below take their memory from the reply, so they must not outlive it; each
        // is sent within the same turn of the loop.
        auto& allocator = reply.GetAllocator();
        if (element.HasMember("value") && std::string(element["node"].GetString()) != "Stub") {
            rapidjson::Value request(rapidjson::kObjectType);
            request.AddMember("do", "set", allocator);
            request.AddMember("id", entry.id, allocator);
            // A deep copy, because AddMember moves the value it is given and would take it out of
            // the element that is still being read.
            request.AddMember("value", rapidjson::Value(element["value"], allocator), allocator);
            send(request);
        }
        if (!element.HasMember("slots")) continue;
        for (auto& slot : element["slots"].GetObject()) {
            // A number or an array lists connected nodes, and a description with an "id" is
            // connected as well. What remains are slots described without a connection, and their
            // default is what gets sent back.
            if (!slot.value.IsObject() || slot.value.HasMember("id")) continue;
            rapidjson::Value request(rapidjson::kObjectType);
            request.AddMember("do", "set", allocator);
            request.AddMember("id", entry.id, allocator);
            request.AddMember("slot", rapidjson::Value(slot.name, allocator), allocator);
            request.AddMember("value", rapidjson::Value(slot.value["default"], allocator),
                              allocator);
            send(request);
        }
    }
    EXPECT_GT(sent, 100u);
    // Sending back an equal value must not create a step, however many requests there were.
    EXPECT_EQ(bundled.History().UndoCount(), 0u);
    // Compares the complete text, so a number that changed its spelling on the way through get and
    // set would fail too.
    EXPECT_EQ(Saved(production), original);
}

struct Malformed {
    // Sent exactly as written, so it may be broken JSON.
    const char* line;
    const char* error;  // a piece of the sentence
};

TEST_F(ControlDispatcherTest, MalformedRequestsAreRefusedWithNothingChanged) {
    // Some numbers sit just past a limit. 1e39 is a valid double but exceeds the largest float,
    // about 3.4e38, so it is refused as not finite, as is 1e300 inside a vector. The id 4294967296
    // is 2^32, which would turn into 0 if it were cut to 32 bits.
    const Malformed cases[] = {
        {"", "not JSON"},
        {"{\"do\": \"state\"", "not JSON"},
        {"{\"do\": \"state\"} {}", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {"\"state\"", "not a JSON object"},
        {"{}", "no \"do\""},
        {R"({"do": 3})", "no \"do\""},
        {R"({"do": "dance"})", "Unknown request \"dance\""},
        {R"({"do": "seek"})", "no \"beat\""},
        {R"({"do": "seek", "beat": "4"})", "\"beat\" must be a number"},
        {R"({"do": "seek", "beat": 1e39})", "finite"},
        {R"({"do": "loop", "from": 6, "to": 2})", "before"},
        {R"({"do": "loop", "from": 2})", "no \"to\""},
        {R"({"do": "loop", "from": -1, "to": 2})", "within the movie"},
        {R"({"do": "loop", "off": false})", "must be true"},
        {R"({"do": "loop", "off": 1})", "true or false"},
        {R"({"do": "get"})", "no \"id\""},
        {R"({"do": "get", "id": 1.5})", "whole number"},
        {R"({"do": "get", "id": 4294967296})", "whole number"},
        {R"({"do": "get", "id": 77})", "No node has the id 77"},
        {R"({"do": "set", "id": 7, "slot": "Start time"})", "no \"value\""},
        {R"({"do": "set", "id": 7, "slot": "Begin", "value": 1})", "no input slot \"Begin\""},
        {R"({"do": "set", "id": 7, "slot": "scene", "value": 1})", "not a value slot"},
        {R"({"do": "set", "id": 7, "slot": 4, "value": 1})", "\"slot\" must be a string"},
        {R"({"do": "set", "id": 7, "slot": "Track", "value": [1, 2]})", "must be a number"},
        {R"({"do": "set", "id": 5, "slot": "Target", "value": [1, 2]})", "array of 3 numbers"},
        {R"({"do": "set", "id": 5, "slot": "Target", "value": [1, 2, 3, 4, 5]})",
         "array of 2, 3 or 4"},
        {R"({"do": "set", "id": 5, "slot": "Target", "value": [1, "2", 3]})", "array of 2, 3 or 4"},
        {R"({"do": "set", "id": 5, "slot": "Target", "value": [1, 1e300, 3]})", "finite"},
        {R"({"do": "set", "id": 5, "slot": "Target", "value": {"x": 1}})",
         "must be a number, an array"},
        {R"({"do": "set", "id": 5, "value": 1})", "not a value node"},
        {R"({"do": "set", "id": 1, "value": "fast"})", "must be a number"},
        {R"({"do": "set", "id": 1, "value": null})", "must be a number, an array"},
        {R"({"do": "key", "id": 4, "component": "base", "time": 1})", "no \"value\""},
        {R"({"do": "key", "id": 4, "component": "bass", "time": 1, "value": 1})",
         "no component \"bass\""},
        {R"({"do": "key", "id": 4, "component": "base", "time": 1, "value": 1, "linear": 1})",
         "true or false"},
        {R"({"do": "key", "id": 1, "component": "base", "time": 1, "value": 1})",
         "not a \"Float Spline\""},
        {R"({"do": "key", "id": 4, "time": 1, "value": 1})", "no \"component\""},
        {R"({"do": "unkey", "id": 4, "component": "base", "time": 3})", "no key at time 3"},
        {R"({"do": "unkey", "id": 4, "component": "noise", "time": 0})", "no key at time 0"},
        {R"({"do": "redo"})", "nothing to redo"},
        {R"({"do": "frame"})", "no \"file\""},
        {R"({"do": "frame", "file": 7})", "\"file\" must be a string"},
        {R"({"do": "frame", "file": ["a.png"]})", "\"file\" must be a string"},
        {R"({"do": "frame", "file": ""})", "must name the PNG file"},
        {R"({"do": "frame", "file": "-"})", "\"-\" would be the preview's log"},
        {R"({"do": "frame", "file": "missing/a.png"})", "Cannot write missing/a.png: No such"},
    };
    const std::string original = Saved(*nodes);
    // A copy, since the requests act on the target itself.
    const TransportState before = target.state;
    // All requests go to one session in turn, and the state is compared after the last. The
    // refused redo also depends on this: an earlier request that had left an undone edit would
    // give it something to redo.
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.line);
        rapidjson::Document reply = Ask(c.line);
        EXPECT_FALSE(reply["ok"].GetBool());
        ASSERT_TRUE(reply.HasMember("error"));
        // Only a piece of the sentence is compared, so the wording around it can change without
        // breaking the case.
        EXPECT_NE(std::string(reply["error"].GetString()).find(c.error), std::string::npos)
            << reply["error"].GetString();
    }
    EXPECT_EQ(Saved(*nodes), original);
    // An unchanged text alone would not reveal a step that alters nothing, so the history and the
    // unsaved mark are checked as well.
    EXPECT_EQ(session.History().UndoCount(), 0u);
    EXPECT_FALSE(session.Unsaved());
    EXPECT_EQ(target.state.beat, before.beat);
    EXPECT_FALSE(target.state.looping);
    EXPECT_EQ(target.saves, 0);
    EXPECT_TRUE(target.frames.empty());
}

TEST_F(ControlDispatcherTest, RefusalsEchoTheTagWhenTheRequestIsAnObject) {
    rapidjson::Document reply = Ask(R"({"do": "get", "id": 77, "tag": "t1"})");
    EXPECT_FALSE(reply["ok"].GetBool());
    // A client that matches replies by tag needs it on errors too. Text that is not a JSON object
    // offers no member to echo.
    EXPECT_STREQ(reply["tag"].GetString(), "t1");
}

TEST_F(ControlDispatcherTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // 200000 arrays inside each other are well-formed JSON, but a parser that calls itself for
    // every level could run out of stack. The request has to come back as an ordinary refusal,
    // which Ask then parses like any other reply.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_FALSE(Ask(deep)["ok"].GetBool());
}

TEST(ControlDispatcher, DocumentRequestsWithoutADocumentAreRefused) {
    // No document is attached here, which is why this test does without the fixture: its SetUp
    // would attach one.
    EditSession session;
    RecordingTarget target;
    ControlDispatcher dispatcher(session, target);
    EXPECT_NE(dispatcher.Handle(R"({"do": "nodes"})").find("No document is loaded"),
              std::string::npos);
    // The state request still succeeds, because the transport can be described without a document.
    EXPECT_NE(dispatcher.Handle(R"({"do": "state"})").find("\"ok\":true"), std::string::npos);
}

}  // namespace
