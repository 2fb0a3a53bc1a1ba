#pragma once
// The passes whose new programs are being built beside the frames, and the
// moment they switch to them. A pass that has a program to go on drawing with
// (where a failed rebuild keeps the last program) hands its rebuild to the
// driver and keeps drawing with the old one; at the start of each frame the
// queue starts the builds of the passes changed since, and once every build
// under way is complete it switches all of them in one go, in the order they
// started, so that no frame mixes old and new programs of one save. A pass
// changed again before the switch starts a newer build in place of its older
// one. While gathering (a production loading) every pass defers its build and
// FinishGathered finishes them all: the driver builds them side by side. The
// messages logged while gathering are held back and come out with each pass's
// build messages where they would have come had each pass built at once, so
// that the log reads the same either way.
// Without the driver's parallel compiles nothing is deferred and passes build
// when next drawn, as they always did. It compiles nothing itself.
#include <functional>
#include <string>
#include <vector>

#include "system/Logger.h"

class Pass;

class PassBuildQueue {
public:
    static PassBuildQueue& Instance();

    // A pass that may defer its builds heard of a change through a shader slot.
    void NoteChanged(Pass& pass);
    // A pass that started a deferred build and waits for the switch.
    void AddWaiting(Pass& pass);
    // A pass that goes is no longer listed.
    void Forget(Pass& pass);

    // At the start of a frame: starts the builds of changed passes, then
    // switches every waiting pass once all their builds are complete.
    void Update();
    // From StartGathering until FinishGathered every pass that builds defers;
    // FinishGathered waits for all of them and switches them in order.
    void StartGathering();
    void FinishGathered();
    bool Gathering() const { return gathering; }

    // What the profiler shows: the passes waiting now with the time since
    // their build started, and the programs of the last switch between frames
    // with the time each took (from start to completion).
    struct BuildTime {
        std::string pass;  // as the problems panel names it
        double milliseconds = 0.0;
        bool failed = false;  // only in the last switch: the pass kept its old program
    };
    std::vector<BuildTime> UnderWay() const;
    const std::vector<BuildTime>& LastSwitch() const { return lastSwitch; }
    size_t WaitingCount() const { return waiting.size(); }

    // Whether a waiting pass's build is complete; by default the driver is
    // asked. Tests stand in for the driver to hold a build under way.
    using ReadyCheck = std::function<bool(Pass&)>;
    void SetReadyCheck(ReadyCheck check) { readyCheck = std::move(check); }

private:
    PassBuildQueue() = default;
    bool IsReady(Pass& pass) const;
    // Switches every waiting pass in order; after a gathering, delivers the
    // messages held before each pass's build messages.
    void SwitchAll(const std::vector<Logger::HeldMessage>* heldMessages = nullptr);

    struct WaitingPass {
        Pass* pass;
        size_t heldBefore;  // messages held while gathering before its build started
    };

    std::vector<Pass*> changed;        // to start at the next Update
    std::vector<WaitingPass> waiting;  // in the order their builds started
    std::vector<Logger::HeldMessage> held;
    std::vector<BuildTime> lastSwitch;
    ReadyCheck readyCheck;
    bool gathering = false;
};
