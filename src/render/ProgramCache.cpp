#include "render/ProgramCache.h"

#include "render/OpenGLAPI.h"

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
    buildSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++builds;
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
