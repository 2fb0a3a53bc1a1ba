#pragma once
// The four vertex attributes a mesh can carry. A program's vertex inputs are
// recognised by name; bit i of an attribute mask stands for attribute i.
#include "graph/NodeType.h"

enum VertexAttribute : int {
    AttributePosition = 0,
    AttributeTexCoord = 1,
    AttributeNormal = 2,
    AttributeTangent = 3,
    VertexAttributeCount = 4,
};

constexpr int NoVertexAttribute = -1;  // a program input that no mesh feeds

struct VertexAttributeInfo {
    const char* name;  // "aPosition", ...
    NodeType type;     // what a vertex holds, whatever the shader declares
};

// The row of attribute, which must be 0 to 3.
const VertexAttributeInfo& GetVertexAttributeInfo(int attribute);
// The attribute whose name equals name exactly, or NoVertexAttribute.
int FindVertexAttribute(const char* name);
// Bytes of a value of a NodeType code (float 4 ... mat4 64), 0 for the others.
int ValueTypeBytes(int type);
