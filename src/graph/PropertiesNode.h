#pragma once
// Document-wide properties: the tempo of the music in beats per minute.
#include "graph/ValueSlot.h"

class PropertiesNode : public Node {
public:
    static constexpr float DefaultBPM = 135.0f;

    PropertiesNode();

    ValueSlot<FloatType> bpm;
};
