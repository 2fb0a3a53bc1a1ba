#pragma once
// The node class of an existing node, and one untouched node of that class
// (made with Create) to compare its slots with: the defaults a class gives.
// Prototypes are made on first use and destroyed with the cache; a document
// names few classes, so the cache is a short list searched by run-time type.
#include <memory>
#include <typeinfo>
#include <vector>

class Node;
class NodeClass;

class ClassPrototypes {
public:
    ClassPrototypes() = default;
    ~ClassPrototypes();
    ClassPrototypes(const ClassPrototypes&) = delete;
    ClassPrototypes& operator=(const ClassPrototypes&) = delete;

    struct Entry {
        const std::type_info* type;
        NodeClass* nodeClass;  // null when no class makes nodes of this type
        Node* prototype;       // null with nodeClass
    };

    // The entry of node's exact run-time class.
    const Entry& Of(const Node& node);

private:
    std::vector<Entry> entries;
    size_t last = 0;  // the entry found last
};
