#pragma once
// Finds where a value of a parsed document stands in the text it was parsed
// from, so that a message can name its line and column. Nothing is recorded
// while parsing: asked for a value, it reads the text of the containers on
// the way to it alongside the parsed tree, as far as needed, and remembers
// what it passed for the next questions about the same few containers. It
// expects the text that parsed without error and checks no JSON itself.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

class DocumentLocator {
public:
    explicit DocumentLocator(std::string_view source) : text(source) {}

    struct Found {
        size_t offset = 0;  // where the last value found begins
        size_t steps = 0;   // how many values of the path after the first were found
    };

    // path: the root value, then each next value a member value or an element
    // of the one before (a null ends the path). A member is found at its key,
    // an element at its value.
    Found Locate(const std::vector<const rapidjson::Value*>& path);

    // The values from object along keyPath ("base[2].linear", "vertices[5]",
    // "width"), as far as they exist.
    static std::vector<const rapidjson::Value*> Follow(const rapidjson::Value& object,
                                                       std::string_view keyPath);

    // The key path ("slots.Colour", "base[2].linear") of count values of path
    // from path[from] on, each a member or an element of the one before.
    static std::string KeyPath(const std::vector<const rapidjson::Value*>& path, size_t from,
                               size_t count);

private:
    static constexpr size_t RememberedContainers = 8;

    // The offsets of a container's members (their keys) or elements, as far as read.
    struct Children {
        const rapidjson::Value* container = nullptr;
        size_t containerOffset = 0;
        std::vector<size_t> offsets;
        size_t readTo = 0;  // where reading goes on
        bool complete = false;
    };

    size_t ChildOffset(const rapidjson::Value& container, size_t containerOffset, size_t ordinal);
    Children& ChildrenOf(const rapidjson::Value& container, size_t containerOffset);
    size_t SkipBlanks(size_t at) const;
    size_t SkipString(size_t at) const;
    size_t SkipValue(size_t at) const;
    size_t AfterKey(size_t keyOffset) const;
    char At(size_t at) const { return at < text.size() ? text[at] : '\0'; }

    std::string_view text;
    std::vector<Children> remembered;  // the containers asked about latest, newest last
};
