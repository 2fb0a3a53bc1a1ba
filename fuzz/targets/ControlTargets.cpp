// The control port's request reader and dispatcher over a small document:
// the input is request lines, one per line. Whatever they do, undoing every
// step afterwards must give back the document's original text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzTargets.h"
#include "document/LoadDocument.h"
#include "document/SaveDocument.h"
#include "edit/ControlDispatcher.h"
#include "edit/ControlTarget.h"
#include "edit/EditSession.h"

namespace {

// The Movie's clips slot names the two Clip nodes by id, so 7 and 8 must change in both places
// together.
const char* const ControlDocument = R"({"nodes": [
    {"node": "Float", "id": 1, "name": "speed", "value": 2},
    {"node": "Vec3", "id": 2, "value": {"x": 1, "y": 2, "z": 3}},
    {"node": "Vec4", "id": 3, "value": {"x": 1, "y": 2, "z": 3, "w": 4}},
    {"node": "Float Spline", "id": 4,
     "base": [{"time": 0, "value": 1, "autotangent": true, "breakpoint": false, "linear": false},
              {"time": 4, "value": 3, "autotangent": false, "breakpoint": true, "linear": false}]},
    {"node": "Camera", "id": 5, "slots": {"Target": {"default": {"x": 0, "y": 1, "z": 0}}}},
    {"node": "Clip", "id": 7, "slots": {"Start time": {"default": 4}, "Clip Length": {"default": 8}}},
    {"node": "Clip", "id": 8, "slots": {"Track": {"default": 1}, "Clip Length": {"default": 4}}},
    {"node": "Movie", "id": 9, "slots": {"clips": [7, 8]}}
]})";

// A transport that keeps its state in range, as the preview's does; saving
// and frames are refused, so no input writes files.
class FuzzTransport : public ControlTarget {
public:
    TransportState Transport() const override { return state; }
    // The inner fmax also handles NaN, because it returns the operand that is a number: NaN and -3
    // both become 0, while infinity is cut to the length.
    void Seek(float beat) override { state.beat = std::fmin(std::fmax(beat, 0.0f), state.length); }
    void Play() override { state.playing = true; }
    void Pause() override { state.playing = false; }
    void SetLoop(float from, float to) override {
        // Written as a negated comparison so that NaN fails too, as do equal ends such as 4 and 4.
        // The abort makes libFuzzer report any such range the dispatcher lets through.
        if (!(from < to) || !std::isfinite(from) || !std::isfinite(to)) std::abort();
        state.looping = true;
        state.loopFrom = from;
        state.loopTo = to;
    }
    void ClearLoop() override { state.looping = false; }
    bool Save(std::string& file, size_t& bytes, std::string& error) override {
        error = "Saving is off while fuzzing.";
        return false;
    }
    bool WriteFrame(const std::string& file, int& widthPx, int& heightPx,
                    std::string& error) override {
        if (file.empty() || file == "-") std::abort();  // the dispatcher refuses these
        error = "Frames are off while fuzzing.";
        return false;
    }

    TransportState state{0, 12, 120, false, false, 0, 0};
};

}  // namespace

// The model, session and transport are built anew for each input, so no edit or playback state
// carries over and a failure can be reproduced from its input alone.
int FuzzControl(const uint8_t* data, size_t size) {
    std::vector<DocumentNode> loaded;
    LoadDocumentNodes(ControlDocument, loaded);
    DocumentModel model;
    model.Adopt(std::move(loaded));
    // The baseline is the model's own saved text, not the literal above, whose spacing the saver
    // need not reproduce. It must be taken before the first request can edit anything.
    const std::string original = SaveDocument(model.Nodes());
    EditSession session;
    session.Attach(&model);
    FuzzTransport transport;
    ControlDispatcher dispatcher(session, transport);

    const std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    // With <= an empty input still sends one empty request, and so does the end of an input that
    // closes with a newline: for "a\n" the lines are "a" and, at start 2, "". The next start is 3,
    // past the size, which ends the loop.
    while (start <= input.size()) {
        size_t end = input.find('\n', start);
        if (end == std::string_view::npos) end = input.size();
        const std::string reply = dispatcher.Handle(input.substr(start, end - start));
        // The empty test comes first because front() on an empty string is undefined. Bad requests
        // are held to the same rule, so errors must also come back as one-line objects.
        if (reply.empty() || reply.front() != '{' || reply.find('\n') != std::string::npos) {
            std::fprintf(stderr, "A reply is not one JSON object on one line: %s\n", reply.c_str());
            std::abort();
        }
        start = end + 1;
    }
    // Undo's result ends the loop, so it must turn false once no step is left.
    while (session.History().Undo()) {}
    if (SaveDocument(model.Nodes()) != original) {
        std::fprintf(stderr, "Undoing every step does not give the original document back\n");
        std::abort();
    }
    model.Free();
    return 0;
}
