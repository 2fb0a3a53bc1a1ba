/*
 * Records where generated lines came from and turns that back into text for messages. AddStub
 * gives a stub an index, origins passed to Add can carry that index, and Find followed by Stub
 * leads from a generated line to a StubPlace, which Describe puts into words. Origins match lines
 * by order alone, so each generated line needs exactly one Add.
 */
#include "shaders/ShaderLineMap.h"

#include "render/EngineServices.h"
#include "shaders/StubLibrary.h"
#include "shaders/StubNode.h"

std::string StubPlace::Describe(int32_t line, int32_t column) const {
    std::string where;
    if (library) {
        where = file;
        if (line > 0) where += ":" + std::to_string(line);
    } else {
        if (!file.empty()) where = file + ": ";
        where += "stub \"" + name + "\"";
        if (line > 0) where += " line " + std::to_string(line);
    }
    if (line > 0 && column > 0) where += ":" + std::to_string(column);
    return where;
}

StubPlace ShaderLineMap::PlaceOf(const StubNode* stub) {
    StubPlace place;
    if (!stub) return place;
    const StubLibrary* library = EngineServices::stubLibrary;
    if (const std::string* key = library ? library->KeyOfText(stub->source.RawSource()) : nullptr) {
        place.file = std::string(StubLibrary::Folder) + *key + ".shader";
        place.library = true;
        return place;
    }
    place.file = stub->document;
    place.name = stub->GetName();
    if (place.name.empty() && stub->GetMetadata()) place.name = stub->GetMetadata()->name;
    return place;
}

int32_t ShaderLineMap::AddStub(const StubNode* stub) {
    for (size_t index = 0; index < stubNodes.size(); ++index)
        if (stubNodes[index] == stub) return static_cast<int32_t>(index);
    stubNodes.push_back(stub);
    // The place is worked out once, here, so later changes to the stub's name or document do not
    // reach it.
    stubPlaces.push_back(PlaceOf(stub));
    return static_cast<int32_t>(stubNodes.size() - 1);
}

void ShaderLineMap::Add(GeneratedLineOrigin origin) { lines.push_back(std::move(origin)); }

const GeneratedLineOrigin* ShaderLineMap::Find(int32_t generatedLine) const {
    if (generatedLine < 1 || static_cast<size_t>(generatedLine) > lines.size()) return nullptr;
    return &lines[static_cast<size_t>(generatedLine - 1)];
}

const StubPlace* ShaderLineMap::Stub(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= stubPlaces.size()) return nullptr;
    return &stubPlaces[static_cast<size_t>(index)];
}
