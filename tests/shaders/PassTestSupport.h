#pragma once
// Helpers for the pass tests: a stub library installed as the engine service
// for one test, small stubs, and text split into lines.
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "render/EngineServices.h"
#include "support/ScopedService.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

// "uber" in its smallest form: a function that does nothing.
inline const char* const MinimalUber = ":name \"uber\"\nSHADER {\n}\n";

// EngineServices::stubLibrary for the lifetime of the scope, holding "uber"
// unless the stubs given say otherwise. Declare it before the nodes that use it.
class StubLibraryScope {
public:
    explicit StubLibraryScope(const std::map<std::string, std::string>& stubs = {}) {
        if (!stubs.count("uber")) library.SetSource("uber", MinimalUber);
        for (const auto& [name, text] : stubs) library.SetSource(name, text);
    }

    StubNode* Get(const std::string& name) { return library.Get(name); }
    void SetSource(const std::string& name, const std::string& text) {
        library.SetSource(name, text);
    }

    StubLibrary library;

private:
    ScopedService<StubLibrary> installed{EngineServices::stubLibrary, &library};
};

// A stub node given text and analysed, as the document loader leaves it.
inline std::unique_ptr<StubNode> MakeStub(const std::string& text) {
    auto stub = std::make_unique<StubNode>();
    stub->source.SetDefault(text);
    stub->Evaluate();
    return stub;
}

// The lines of text, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}
