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

void PassBuildQueue::AddWaiting(Pass& pass) { waiting.push_back(&pass); }

void PassBuildQueue::Forget(Pass& pass) {
    if (pass.changeNoted) Remove(changed, pass);
    if (pass.pendingBuild) Remove(waiting, pass);
}

void PassBuildQueue::Update() {
    std::vector<Pass*> starting;
    starting.swap(changed);
    for (Pass* pass : starting) {
        pass->changeNoted = false;
        pass->Evaluate();  // starts its build, or rebuilds at once where it may not wait
    }
    if (waiting.empty()) return;
    for (Pass* pass : waiting)
        if (!IsReady(*pass)) return;
    SwitchAll();
}

void PassBuildQueue::FinishGathered() {
    gathering = false;
    SwitchAll();
}

bool PassBuildQueue::IsReady(Pass& pass) const {
    if (readyCheck) return readyCheck(pass);
    OpenGLAPI* gl = EngineServices::openGL;
    return !gl || gl->Programs().IsReady(*pass.pendingBuild);
}

void PassBuildQueue::SwitchAll() {
    std::vector<Pass*> switching;
    switching.swap(waiting);
    lastSwitch.clear();
    for (Pass* pass : switching) {
        std::shared_ptr<ProgramBuild> build = pass->pendingBuild;  // for its time, once finished
        pass->FinishBuild();
        lastSwitch.push_back(
            {ShaderErrors::DescribePass(*pass), build->Milliseconds(), pass->lastBuildFailed});
    }
}

std::vector<PassBuildQueue::BuildTime> PassBuildQueue::UnderWay() const {
    std::vector<BuildTime> underWay;
    for (const Pass* pass : waiting)
        underWay.push_back({ShaderErrors::DescribePass(*pass), pass->pendingBuild->Milliseconds()});
    return underWay;
}
