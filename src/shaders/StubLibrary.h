#pragma once
// The engine's registry of shader stubs: one StubNode per stub file, keyed by
// the file's path below the stub folder without ".shader" ("uber",
// "material/solid/solidPass-vertex"). It owns its stub nodes and destroys them
// when it goes. It only stores texts; a stub analyses itself when evaluated.
#include <map>
#include <memory>
#include <string>

#include "shaders/StubNode.h"

class StubLibrary {
public:
    // The folder the keys are paths below, as authors see it in messages.
    static constexpr const char* Folder = "engine/main/";

    StubLibrary() = default;
    ~StubLibrary();

    StubLibrary(const StubLibrary&) = delete;
    StubLibrary& operator=(const StubLibrary&) = delete;

    // Gives the stub of that name this text, registering a new stub if there is
    // none; identical text changes nothing and posts nothing.
    void SetSource(const std::string& name, const std::string& text);
    // The stub of that name, or null (logged) when none is registered.
    StubNode* Get(const std::string& name) const;
    // Whether a stub of that name is registered; logs nothing.
    bool Contains(const std::string& name) const { return stubs.count(name) != 0; }
    size_t Count() const { return stubs.size(); }
    // The key of the stub whose text node is textNode (its "Source" default or
    // what it is connected to), or null when no library stub holds it.
    const std::string* KeyOfText(const Node* textNode) const;

private:
    std::map<std::string, std::unique_ptr<StubNode>> stubs;  // ordered byte-wise
};
