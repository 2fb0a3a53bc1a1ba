/*
 * Shares linked programs between users who bring the same pair of vertex and fragment texts, and
 * deletes a program when its last user lets go. Acquire builds on the spot; Start, IsReady and
 * Finish spread a build over time, with a ProgramBuild holding its state in between. Both ways
 * fill the same entries, and byName leads from an OpenGL name back to its entry, so the two must
 * change together.
 */
#include "render/ProgramCache.h"

#include "render/OpenGLAPI.h"

using SteadyClock = std::chrono::steady_clock;

// A build dropped before Finish still owns its shaders and program, so they are deleted here. One
// that only stood for a held program never started and has nothing to delete.
ProgramBuild::~ProgramBuild() {
    if (cache && started && !finished) cache->Abandon(*this);
}

double ProgramBuild::Milliseconds() const {
    // Runs on until completion has been noticed by IsReady or Finish, then stays fixed.
    const SteadyClock::time_point end = completedAt ? *completedAt : SteadyClock::now();
    return std::chrono::duration<double, std::milli>(end - startedAt).count();
}

ProgramCache::~ProgramCache() {
    // Callers may hold a build longer than the cache lives. Clearing the pointer keeps its
    // destructor from calling a cache that is gone.
    for (auto& [key, weak] : underWay)
        if (std::shared_ptr<ProgramBuild> build = weak.lock()) build->cache = nullptr;
}

void ProgramCache::AddBuildTime(SteadyClock::time_point start) {
    buildSeconds += std::chrono::duration<double>(SteadyClock::now() - start).count();
}

const ShaderProgram* ProgramCache::Acquire(const std::string& vertexText,
                                           const std::string& fragmentText,
                                           ShaderProgramFailure* failure) {
    Key key(vertexText, fragmentText);
    auto found = entries.find(key);
    if (found != entries.end()) {
        ++found->second.users;
        return found->second.program.get();
    }
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<ShaderProgram> linked =
        gl.CreateShaderFromSource(vertexText.c_str(), fragmentText.c_str(), failure);
    AddBuildTime(start);
    ++builds;
    // A failure is not remembered, so asking again with the same texts compiles again.
    if (!linked) return nullptr;
    const unsigned name = linked->program;
    auto made = entries.emplace(std::move(key), Entry{std::move(linked), 1}).first;
    byName[name] = made;
    return made->second.program.get();
}

void ProgramCache::Release(unsigned program) {
    auto found = byName.find(program);
    if (found == byName.end()) return;
    auto entry = found->second;
    // Other users remain: with 2 users the first Release leaves 1 and the program stays.
    if (--entry->second.users > 0) return;
    gl.DeleteProgram(program);
    byName.erase(found);
    entries.erase(entry);
}

int ProgramCache::UserCount() const {
    int users = 0;
    for (const auto& entry : entries) users += entry.second.users;
    return users;
}

int ProgramCache::UsersOf(unsigned program) const {
    auto found = byName.find(program);
    return found == byName.end() ? 0 : found->second->second.users;
}

std::shared_ptr<ProgramBuild> ProgramCache::Start(const std::string& vertexText,
                                                  const std::string& fragmentText) {
    Key key(vertexText, fragmentText);
    auto running = underWay.find(key);
    // Callers asking for the same texts during a build share one handle, and the driver gets the
    // work once.
    if (running != underWay.end())
        if (std::shared_ptr<ProgramBuild> joined = running->second.lock()) return joined;
    std::shared_ptr<ProgramBuild> build(new ProgramBuild(this, key));
    if (entries.count(key)) {
        build->completedAt = build->startedAt;  // Finish takes a share of the held one
        return build;
    }
    build->build = gl.StartShaderBuild(vertexText.c_str(), fragmentText.c_str());
    build->started = true;
    AddBuildTime(build->startedAt);
    ++builds;
    underWay[std::move(key)] = build;
    return build;
}

bool ProgramCache::IsReady(ProgramBuild& build) {
    if (build.completedAt) return true;
    if (!build.cache || !gl.IsShaderBuildDone(build.build)) return false;
    build.completedAt = SteadyClock::now();
    return true;
}

const ShaderProgram* ProgramCache::Finish(ProgramBuild& build, ShaderProgramFailure* failure) {
    // Runs once per build. Others who joined it skip to the stored failure or to Acquire.
    if (build.started && !build.finished) {
        const auto start = SteadyClock::now();
        std::unique_ptr<ShaderProgram> linked = gl.FinishShaderBuild(build.build, build.failure);
        AddBuildTime(start);
        if (!build.completedAt) build.completedAt = SteadyClock::now();
        build.finished = true;
        build.failed = !linked;
        underWay.erase(build.key);
        if (linked) {
            const unsigned name = linked->program;
            // Entered with 0 users, because the Acquire at the end counts this caller and makes it
            // 1.
            auto [place, added] = entries.emplace(build.key, Entry{std::move(linked), 0});
            if (added) byName[name] = place;
            else gl.DeleteProgram(name);  // the same texts were built the other way meanwhile
        }
    }
    if (build.failed) {
        if (failure) *failure = build.failure;
        return nullptr;
    }
    // A program that went meanwhile (its last user let go) is built again here.
    return Acquire(build.key.first, build.key.second, failure);
}

void ProgramCache::Abandon(ProgramBuild& build) {
    auto running = underWay.find(build.key);
    // Only an expired slot is removed; a live build under the same texts keeps its own.
    if (running != underWay.end() && running->second.expired()) underWay.erase(running);
    gl.AbandonShaderBuild(build.build);
}
