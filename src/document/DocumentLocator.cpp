/*
 * Pairs the parsed tree with its text by position: the tree tells which child of its container a
 * value is, and the text is read up to the child of that ordinal. Locate does this for each step
 * of a path, with ChildOffset keeping the offsets read so far in remembered. Follow and KeyPath
 * convert between key paths and values on the tree alone. Values are recognised by address, so the
 * tree must stay unchanged and in place while a locator is in use.
 */
#include "document/DocumentLocator.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace {

constexpr size_t NotFound = static_cast<size_t>(-1);

// The place of child among container's members or elements; NotFound when it is none of them.
size_t OrdinalOf(const rapidjson::Value& container, const rapidjson::Value* child) {
    // child may lie outside this container's array, where the built-in < promises no order between
    // pointers; std::less orders them all.
    std::less<const rapidjson::Value*> before;
    if (container.IsArray()) {
        const rapidjson::Value* first = container.Begin();
        const rapidjson::Value* end = container.End();
        if (before(child, first) || !before(child, end)) return NotFound;
        return static_cast<size_t>(child - first);
    }
    if (!container.IsObject()) return NotFound;
    // Members lie in one array in document order: search them by address.
    auto found = std::lower_bound(container.MemberBegin(), container.MemberEnd(), child,
                                  [&](const auto& member, const rapidjson::Value* value) {
                                      return before(&member.value, value);
                                  });
    // The search gives the first member whose value is not before child, which may be a different
    // one, so the address is checked for equality.
    if (found == container.MemberEnd() || &found->value != child) return NotFound;
    return static_cast<size_t>(found - container.MemberBegin());
}

}  // namespace

// In {"a": [7, 8]}, the path root, array, 8 goes from offset 0 to the key at 1, steps over it to
// the array at 6 and ends at 10 with steps 2. When a step fails, the result keeps the last value
// that was found.
DocumentLocator::Found DocumentLocator::Locate(const std::vector<const rapidjson::Value*>& path) {
    Found found;
    if (path.empty() || !path[0]) return found;
    size_t valueOffset = found.offset = SkipBlanks(0);
    for (size_t step = 1; step < path.size() && path[step]; ++step) {
        const rapidjson::Value& container = *path[step - 1];
        size_t ordinal = OrdinalOf(container, path[step]);
        size_t offset =
            ordinal == NotFound ? NotFound : ChildOffset(container, valueOffset, ordinal);
        if (offset == NotFound) break;
        found.offset = offset;
        found.steps = step;
        // A member's offset is that of its key, but its own children are read from where its value
        // begins.
        valueOffset = container.IsObject() ? AfterKey(offset) : offset;
    }
    return found;
}

// "base[2].linear" is taken in three steps, a key, an index and a key, and gives three values. The
// first step that is missing or does not suit its container ends the walk, and the values before
// it are returned.
std::vector<const rapidjson::Value*> DocumentLocator::Follow(const rapidjson::Value& object,
                                                             std::string_view keyPath) {
    std::vector<const rapidjson::Value*> values;
    const rapidjson::Value* current = &object;
    size_t at = 0;
    while (at < keyPath.size()) {
        const rapidjson::Value* next = nullptr;
        if (keyPath[at] == '[') {
            size_t close = keyPath.find(']', at);
            if (close == std::string_view::npos || !current->IsArray()) break;
            size_t index = 0;
            for (size_t digit = at + 1; digit < close; ++digit)
                index = index * 10 + static_cast<size_t>(keyPath[digit] - '0');
            if (index < current->Size())
                next = &(*current)[static_cast<rapidjson::SizeType>(index)];
            at = close + 1;
        } else {
            if (keyPath[at] == '.') ++at;
            size_t end = std::min(keyPath.find_first_of(".[", at), keyPath.size());
            if (current->IsObject()) {
                const std::string key(keyPath.substr(at, end - at));
                auto member = current->FindMember(key.c_str());
                if (member != current->MemberEnd()) next = &member->value;
            }
            at = end;
        }
        if (!next) break;
        values.push_back(next);
        current = next;
    }
    return values;
}

// from must be at least 1, because each value is named by its place in the one before it.
std::string DocumentLocator::KeyPath(const std::vector<const rapidjson::Value*>& path, size_t from,
                                     size_t count) {
    std::string keyPath;
    for (size_t step = from; step < from + count && step < path.size(); ++step) {
        const rapidjson::Value& container = *path[step - 1];
        const size_t ordinal = OrdinalOf(container, path[step]);
        if (ordinal == NotFound) break;
        if (container.IsArray()) {
            keyPath += "[" + std::to_string(ordinal) + "]";
            continue;
        }
        const rapidjson::Value& key = (container.MemberBegin() + ordinal)->name;
        // The dot goes only between a key and what precedes it; an index follows its key directly,
        // as in "base[2]".
        if (!keyPath.empty()) keyPath += '.';
        keyPath.append(key.GetString(), key.GetStringLength());
    }
    return keyPath;
}

// Reads on from readTo only until the wanted ordinal is reached: after a question about child 2,
// one about child 5 reads just 3 to 5, and one about child 1 reads nothing.
size_t DocumentLocator::ChildOffset(const rapidjson::Value& container, size_t containerOffset,
                                    size_t ordinal) {
    Children& children = ChildrenOf(container, containerOffset);
    const bool object = container.IsObject();
    while (children.offsets.size() <= ordinal && !children.complete) {
        size_t at = SkipBlanks(children.readTo);
        // A closing bracket or the end of the text means there are no more children, so later
        // questions do not read here again.
        if (At(at) == '}' || At(at) == ']' || At(at) == '\0') {
            children.complete = true;
            break;
        }
        // Stored before at moves past the key, so that a member is reported at its key.
        children.offsets.push_back(at);
        if (object) at = AfterKey(at);
        at = SkipBlanks(SkipValue(at));
        if (At(at) == ',') ++at;
        children.readTo = at;
    }
    return ordinal < children.offsets.size() ? children.offsets[ordinal] : NotFound;
}

// The reference holds only until the next call, which may reorder or erase the list.
DocumentLocator::Children& DocumentLocator::ChildrenOf(const rapidjson::Value& container,
                                                       size_t containerOffset) {
    for (auto children = remembered.begin(); children != remembered.end(); ++children) {
        if (children->container == &container && children->containerOffset == containerOffset) {
            // The latest asked about stay: the root and the node list are on every path.
            std::rotate(children, children + 1, remembered.end());
            return remembered.back();
        }
    }
    // Each hit moves its container to the back, so the front one has gone unasked the longest.
    if (remembered.size() == RememberedContainers) remembered.erase(remembered.begin());
    Children children;
    children.container = &container;
    children.containerOffset = containerOffset;
    children.readTo = containerOffset + 1;  // past the '{' or '['
    remembered.push_back(std::move(children));
    return remembered.back();
}

size_t DocumentLocator::SkipBlanks(size_t at) const {
    while (At(at) == ' ' || At(at) == '\t' || At(at) == '\n' || At(at) == '\r') ++at;
    return at;
}

// at stands on the opening quote; the result is just past the closing one.
size_t DocumentLocator::SkipString(size_t at) const {
    for (++at; at < text.size(); ++at) {
        // Skips the escaped character as well, so that \" does not end the string.
        if (text[at] == '\\') ++at;
        else if (text[at] == '"') return at + 1;
    }
    return text.size();
}

size_t DocumentLocator::SkipValue(size_t at) const {
    const char first = At(at);
    if (first == '"') return SkipString(at);
    if (first != '{' && first != '[') {
        // A number, true, false or null: up to the next separator.
        while (at < text.size() && !std::strchr(",]} \t\r\n", text[at])) ++at;
        return at;
    }
    // Both kinds of bracket share one count, which is enough because text that parsed has them
    // properly nested.
    size_t depth = 0;
    while (at < text.size()) {
        const char c = text[at];
        // Strings are passed whole, so brackets inside them are not counted: in ["]"] the value
        // ends at the last character.
        if (c == '"') {
            at = SkipString(at);
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        else if ((c == '}' || c == ']') && --depth == 0) return at + 1;
        ++at;
    }
    return at;
}

// Goes from a key's opening quote to the first character of its value, over the colon and any
// blanks around it.
size_t DocumentLocator::AfterKey(size_t keyOffset) const {
    size_t at = SkipBlanks(SkipString(keyOffset));
    if (At(at) == ':') ++at;
    return SkipBlanks(at);
}
