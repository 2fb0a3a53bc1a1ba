#pragma once
// A node class for loader tests with one input slot of every kind a document
// can describe, registered as "Slot Test". It records the messages it receives.
#include <vector>

#include "graph/Message.h"
#include "graph/PropertiesNode.h"
#include "graph/TypedSlot.h"
#include "graph/ValueSlot.h"

// Like a stub's parameter slot: a float slot of a derived class.
class DerivedFloatSlot : public ValueSlot<FloatType> {
public:
    using ValueSlot<FloatType>::ValueSlot;
};

// A string slot of a derived class: only the exact string class takes a string default.
class DerivedStringSlot : public ValueSlot<StringType> {
public:
    using ValueSlot<StringType>::ValueSlot;
};

// A texture value node of a subclass, registered as "Texture Subclass": the
// loader gives it no texture payload, so tests can connect it without a GPU.
class TextureSubclassNode : public StaticValueNode<TextureType> {};

class SlotTestNode : public Node {
public:
    SlotTestNode();
    ~SlotTestNode() override;

    void HandleMessage(const Message& message) override { received.push_back(message); }
    size_t CountReceived(int32_t code, const Slot* slot) const;
    // Every live node of this class, in creation order.
    static std::vector<SlotTestNode*>& Created();

    std::vector<Message> received;  // first: slots post while they are being built
    ValueSlot<FloatType> number;
    ValueSlot<Vec2Type> pair;
    ValueSlot<Vec3Type> triple;
    ValueSlot<Vec4Type> quad;
    ValueSlot<StringType> text;
    ValueSlot<TextureType> texture;
    TypedSlot<PropertiesType, PropertiesNode> single;
    Slot many;
    ValueSlot<FloatType> hidden;  // not an input
    DerivedFloatSlot derived;
    DerivedStringSlot derivedText;
};
