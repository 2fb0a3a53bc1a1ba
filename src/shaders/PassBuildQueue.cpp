/*
 * Moves passes from the changed list, through the waiting list, to their new programs. Update
 * evaluates the changed passes, which may put themselves on the waiting list through AddWaiting,
 * and later switches that list as a whole. Both lists hold bare pointers, so a pass must call
 * Forget before it goes.
 */
#include "shaders/PassBuildQueue.h"

#include <algorithm>

#include "render/EngineServices.h"
#include "render/OpenGLAPI.h"
#include "render/ProgramCache.h"
#include "shaders/Pass.h"
#include "shaders/ShaderErrorReport.h"

namespace {

void Remove(std::vector<Pass*>& passes, const Pass& pass) {
    passes.erase(std::remove(passes.begin(), passes.end(), &pass), passes.end());
}

template <typename Entry>
void Remove(std::vector<Entry>& entries, const Pass& pass) {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&pass](const Entry& entry) { return entry.pass == &pass; }),
                  entries.end());
}

}  // namespace

PassBuildQueue& PassBuildQueue::Instance() {
    static PassBuildQueue queue;
    return queue;
}

void PassBuildQueue::NoteChanged(Pass& pass) {
    if (pass.changeNoted) return;
    pass.changeNoted = true;
    changed.push_back(&pass);
}

void PassBuildQueue::AddWaiting(Pass& pass) { waiting.push_back({&pass, held.size()}); }

void PassBuildQueue::Forget(Pass& pass) {
    // The flag and the pending build tell which lists hold the pass, so an unlisted one costs no
    // search. The pass must therefore reset pendingBuild only after this call, or its waiting
    // entry would stay behind.
    if (pass.changeNoted) Remove(changed, pass);
    if (pass.pendingBuild) Remove(waiting, pass);
}

void PassBuildQueue::Update() {
    std::vector<Pass*> starting;
    // Taken out first: a change noted during an Evaluate below goes to the next Update and can't
    // disturb this loop.
    starting.swap(changed);
    for (Pass* pass : starting) {
        pass->changeNoted = false;
        pass->Evaluate();  // starts its build, or rebuilds at once where it may not wait
    }
    if (waiting.empty()) return;
    for (const WaitingPass& entry : waiting)
        if (!IsReady(*entry.pass)) return;
    SwitchAll();
}

void PassBuildQueue::StartGathering() {
    gathering = true;
    held.clear();
    Logger::Instance().Hold(&held);
}

void PassBuildQueue::FinishGathered() {
    gathering = false;
    // Holding ends before the switch, so that the builds' own messages come out between the held
    // ones.
    Logger::Instance().Hold(nullptr);
    std::vector<Logger::HeldMessage> messages;
    messages.swap(held);
    SwitchAll(&messages);
}

bool PassBuildQueue::IsReady(Pass& pass) const {
    if (readyCheck) return readyCheck(pass);
    OpenGLAPI* gl = EngineServices::openGL;
    return !gl || gl->Programs().IsReady(*pass.pendingBuild);
}

void PassBuildQueue::SwitchAll(const std::vector<Logger::HeldMessage>* heldMessages) {
    std::vector<WaitingPass> switching;
    switching.swap(waiting);
    lastSwitch.clear();
    size_t delivered = 0;
    auto deliverUpTo = [&](size_t end) {
        for (; heldMessages && delivered < end; ++delivered)
            Logger::Instance().DeliverHeld((*heldMessages)[delivered]);
    };
    for (const WaitingPass& entry : switching) {
        // With heldBefore 0 and 3 for two passes, the first finishes, messages 0 to 2 come out,
        // then the second finishes.
        deliverUpTo(entry.heldBefore);
        Pass* pass = entry.pass;
        // FinishBuild moves pendingBuild out of the pass, so a share is kept here.
        std::shared_ptr<ProgramBuild> build = pass->pendingBuild;  // for its time, once finished
        pass->FinishBuild();
        // A production's thousands of first builds are not what the profiler is asked about.
        if (!heldMessages)
            lastSwitch.push_back(
                {ShaderErrors::DescribePass(*pass), build->Milliseconds(), pass->lastBuildFailed});
    }
    if (heldMessages) deliverUpTo(heldMessages->size());
}

std::vector<PassBuildQueue::BuildTime> PassBuildQueue::UnderWay() const {
    std::vector<BuildTime> underWay;
    for (const WaitingPass& entry : waiting)
        underWay.push_back(
            {ShaderErrors::DescribePass(*entry.pass), entry.pass->pendingBuild->Milliseconds()});
    return underWay;
}
