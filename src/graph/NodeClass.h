#pragma once
// One NodeClass object per node class, registered by display name during static
// initialisation, so the document loader can create nodes by name.
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

class Node;

class NodeClass {
public:
    NodeClass(const std::string& displayName, std::type_index nodeType);
    virtual ~NodeClass() = default;

    // A new node of the class set up like prototype; the caller owns it.
    virtual Node* Clone(const Node& prototype) const = 0;
    // A new node of the class with all slots at their defaults; the caller owns it.
    virtual Node* Create() const = 0;

    const std::string& DisplayName() const { return displayName; }

private:
    std::string displayName;
};

template <class Class>
class NodeClassOf : public NodeClass {
public:
    explicit NodeClassOf(const std::string& displayName) : NodeClass(displayName, typeid(Class)) {}
    Node* Clone(const Node&) const override { return new Class(); }
    Node* Create() const override { return new Class(); }
};

class NodeClassRegistry {
public:
    static NodeClassRegistry& Instance();

    // A later registration under the same name replaces the earlier one.
    void Register(NodeClass* nodeClass, std::type_index nodeType);
    // Exact, case-sensitive display name; null when none.
    NodeClass* Find(const std::string& displayName) const;
    NodeClass* FindByType(std::type_index nodeType) const;
    // Every registered display name, sorted.
    std::vector<std::string> DisplayNames() const;

private:
    NodeClassRegistry() = default;
    std::unordered_map<std::string, NodeClass*> byName;
    std::unordered_map<std::type_index, NodeClass*> byType;
};

// Registers Class under displayName as the static object NodeClass_<Identifier>.
#define REGISTER_NODE_CLASS(Identifier, Class, displayName) \
    static NodeClassOf<Class> NodeClass_##Identifier(displayName)
