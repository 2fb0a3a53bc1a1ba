#pragma once
// The linked programs of the run, one per distinct pair of stage texts. Every
// pass whose two texts are the same shares one program: the first request
// compiles and links it, later ones count one more user, and the last user's
// release deletes it. A pair that fails to build is not kept: the next request
// tries again (and logs again). Owned by the OpenGL layer.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "render/ShaderProgram.h"

class OpenGLAPI;
class ProgramCache;

// A program asked for beside the frames, held by each pass waiting for it.
// Passes asking for the same texts while it is under way share it; when the
// last one lets go of a build that was never finished (a newer save took its
// place), the driver's objects go with it and nothing of it is ever used.
class ProgramBuild {
public:
    ~ProgramBuild();
    ProgramBuild(const ProgramBuild&) = delete;
    ProgramBuild& operator=(const ProgramBuild&) = delete;

    // From the start of the build until it was first seen complete (or until
    // now while it is not): what the program took.
    double Milliseconds() const;

private:
    friend class ProgramCache;
    using Key = std::pair<std::string, std::string>;
    ProgramBuild(ProgramCache* cache, Key key) : cache(cache), key(std::move(key)) {}

    ProgramCache* cache;  // null once the cache is gone
    Key key;
    ShaderBuild build;     // the driver's objects while unfinished; none for a program held already
    bool started = false;  // build holds driver objects
    bool finished = false;
    bool failed = false;
    ShaderProgramFailure failure;  // for every holder, when failed
    std::chrono::steady_clock::time_point startedAt = std::chrono::steady_clock::now();
    std::optional<std::chrono::steady_clock::time_point> completedAt;
};

class ProgramCache {
public:
    explicit ProgramCache(OpenGLAPI& openGL) : gl(openGL) {}
    // Programs still held are left to the context, which may be gone by now.
    ~ProgramCache();
    ProgramCache(const ProgramCache&) = delete;
    ProgramCache& operator=(const ProgramCache&) = delete;

    // The program of these texts, with one more user; null when a stage does
    // not compile or linking fails (logged by the layer, or with failure the
    // driver's log handed back there). Valid until its last user releases it.
    const ShaderProgram* Acquire(const std::string& vertexText, const std::string& fragmentText,
                                 ShaderProgramFailure* failure = nullptr);
    // The same beside the frames: Start hands the texts to the driver (or
    // joins a build of the same texts under way, or notes a program already
    // held) and waits for nothing; IsReady asks without waiting; Finish waits
    // if need be and answers as Acquire does, one more user included, each
    // holder of a shared build getting the same answer.
    std::shared_ptr<ProgramBuild> Start(const std::string& vertexText,
                                        const std::string& fragmentText);
    bool IsReady(ProgramBuild& build);
    const ShaderProgram* Finish(ProgramBuild& build, ShaderProgramFailure* failure = nullptr);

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
    friend class ProgramBuild;
    void Abandon(ProgramBuild& build);  // an unfinished build whose last holder let go
    void AddBuildTime(std::chrono::steady_clock::time_point start);

    struct Entry {
        std::unique_ptr<ShaderProgram> program;
        int users = 0;
    };
    using Key = std::pair<std::string, std::string>;

    OpenGLAPI& gl;
    std::map<Key, Entry> entries;
    std::map<unsigned, std::map<Key, Entry>::iterator> byName;
    std::map<Key, std::weak_ptr<ProgramBuild>> underWay;  // started, not finished
    bool keepLastProgram = false;
    int builds = 0;
    double buildSeconds = 0.0;
};
