/*
 * Answers playback, saving and frame requests by passing them to the request's target. Commands
 * act first and the answer is then read back from the target, so it reports the state that
 * resulted rather than the arguments given. State changes nothing and joins the target's transport
 * with the session's unsaved flag and undo counts. Save and Frame report what the target wrote, or
 * its error.
 */
#include "edit/ControlHandlers.h"
#include "edit/ControlTarget.h"
#include "edit/EditSession.h"

namespace {

// Adds "loop" in both cases, as null or as [from, to] in beats, so a client can tell no loop from
// a loop without a separate flag.
void AddLoop(const TransportState& state, ControlExchange& exchange) {
    if (!state.looping) {
        exchange.Add("loop", rapidjson::Value(rapidjson::kNullType));
        return;
    }
    rapidjson::Value loop(rapidjson::kArrayType);
    loop.PushBack(static_cast<double>(state.loopFrom), exchange.allocator);
    loop.PushBack(static_cast<double>(state.loopTo), exchange.allocator);
    exchange.Add("loop", std::move(loop));
}

// Call this after the command: it reads the beat from the target at that moment.
bool AddBeat(ControlRequest& request) {
    request.exchange.Add("beat", static_cast<double>(request.target.Transport().beat));
    return true;
}

}  // namespace

namespace TransportRequests {

bool State(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    // One copy serves the whole answer, so beat, length and loop describe the same moment.
    const TransportState state = request.target.Transport();
    exchange.Add("beat", static_cast<double>(state.beat));
    exchange.Add("length", static_cast<double>(state.length));
    exchange.Add("bpm", static_cast<double>(state.beatsPerMinute));
    exchange.Add("playing", state.playing);
    AddLoop(state, exchange);
    // HasDocument is tested first, so Unsaved is not asked without a document and the answer is
    // then false.
    exchange.Add("unsaved", request.session.HasDocument() && request.session.Unsaved());
    exchange.Add("undo", request.session.History().UndoCount());
    exchange.Add("redo", request.session.History().RedoCount());
    return true;
}

// The beat is passed on without a range check here.
bool Seek(ControlRequest& request) {
    float beat = 0;
    if (!request.exchange.Number("beat", beat)) return false;
    request.target.Seek(beat);
    return AddBeat(request);
}

bool Play(ControlRequest& request) {
    request.target.Play();
    return AddBeat(request);
}

bool Pause(ControlRequest& request) {
    request.target.Pause();
    return AddBeat(request);
}

bool Loop(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    // "off" decides the form of the request: when it is true, any "from" and "to" beside it are
    // not read.
    if (exchange.Has("off")) {
        bool off = false;
        if (!exchange.OptionalFlag("off", off)) return false;
        if (!off) return exchange.Fail("\"off\" must be true; give \"from\" and \"to\" to loop.");
        request.target.ClearLoop();
    } else {
        float from = 0, to = 0;
        if (!exchange.Number("from", from) || !exchange.Number("to", to)) return false;
        // Written as a negation so that NaN fails too. Equal ends are refused: 4 to 4 is no loop.
        if (!(from < to)) return exchange.Fail("\"from\" must be before \"to\".");
        // Since from is below to, one check at each end is enough. With a length of 64, 0 to 64 is
        // accepted and 60 to 65 is refused.
        if (from < 0 || to > request.target.Transport().length)
            return exchange.Fail("The loop must lie within the movie (0 to its length).");
        request.target.SetLoop(from, to);
    }
    AddLoop(request.target.Transport(), exchange);
    return true;
}

// The target chooses the file and fills in its name and byte count; the request gives neither.
bool Save(ControlRequest& request) {
    std::string file, error;
    size_t bytes = 0;
    if (!request.target.Save(file, bytes, error)) return request.exchange.Fail(error);
    request.exchange.Add("file", file);
    request.exchange.Add("bytes", bytes);
    return true;
}

// The name is checked before the target is asked to write. The size in the answer comes from
// WriteFrame, in pixels.
bool Frame(ControlRequest& request) {
    ControlExchange& exchange = request.exchange;
    std::string file, error;
    if (!exchange.String("file", file)) return false;
    if (file.empty()) return exchange.Fail("\"file\" must name the PNG file to write.");
    // Elsewhere "-" is standard output; the preview's carries its log.
    if (file == "-")
        return exchange.Fail("\"file\" must name a file: \"-\" would be the preview's log.");
    int widthPx = 0, heightPx = 0;
    if (!request.target.WriteFrame(file, widthPx, heightPx, error)) return exchange.Fail(error);
    exchange.Add("file", file);
    exchange.Add("width", widthPx);
    exchange.Add("height", heightPx);
    return true;
}

}  // namespace TransportRequests
