#pragma once
// The linked programs of the run, one per distinct pair of stage texts. Every
// pass whose two texts are the same shares one program: the first request
// compiles and links it, later ones count one more user, and the last user's
// release deletes it. A pair that fails to build is not kept: the next request
// tries again (and logs again). Owned by the OpenGL layer.
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "render/ShaderProgram.h"

class OpenGLAPI;

class ProgramCache {
public:
    explicit ProgramCache(OpenGLAPI& openGL) : gl(openGL) {}
    // Programs still held are left to the context, which may be gone by now.
    ~ProgramCache() = default;
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program of these texts, with one more user; null when a stage does
    // not compile or linking fails (logged by the layer, or with failure the
    // driver's log handed back there). Valid until its last user releases it.
    const ShaderProgram* Acquire(const std::string& vertexText, const std::string& fragmentText,
                                 ShaderProgramFailure* failure = nullptr);
    // One user fewer of the program with this name; the last one deletes it.
    // Names the cache did not make are left alone.
    void Release(unsigned program);

    // Whether a pass whose rebuild fails goes on drawing with the last program
    // that linked, rather than with none: a setting of whoever runs the engine
    // (an author editing stubs wants the last picture kept). Off at first.
    void SetKeepLastProgram(bool keep) { keepLastProgram = keep; }
    bool KeepsLastProgram() const { return keepLastProgram; }

    size_t ProgramCount() const { return entries.size(); }  // held now
    int UserCount() const;                                  // all users of held programs
    int UsersOf(unsigned program) const;                    // 0 for an unknown name
    // Programs built (compiled and linked) since construction, failures included,
    // and the time spent building them.
    int BuildCount() const { return builds; }
    double BuildMilliseconds() const { return buildSeconds * 1000.0; }

private:
    struct Entry {
        std::unique_ptr<ShaderProgram> program;
        int users = 0;
    };
    using Key = std::pair<std::string, std::string>;

    OpenGLAPI& gl;
    std::map<Key, Entry> entries;
    std::map<unsigned, std::map<Key, Entry>::iterator> byName;
    bool keepLastProgram = false;
    int builds = 0;
    double buildSeconds = 0.0;
};
