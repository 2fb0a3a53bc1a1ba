/*
 * Answers from two constant tables what an attribute is called, what type it holds and how many
 * bytes a value takes.
 */
#include "render/VertexAttribute.h"

#include <cstring>

namespace {

// Row i describes attribute i, so the order must follow the VertexAttribute enum; the assertion
// below checks only the count.
static const VertexAttributeInfo vertexAttributes[] = {
    {"aPosition", Vec3Type},
    {"aTexCoord", Vec2Type},
    {"aNormal", Vec3Type},
    {"aTangent", Vec3Type},
};
static_assert(sizeof(vertexAttributes) / sizeof(vertexAttributes[0]) == VertexAttributeCount,
              "one row per vertex attribute");

// Indexed by NodeType code: float, vec2, vec3, vec4, uint, mat4.
static const int valueTypeBytes[] = {4, 8, 12, 16, 4, 64};
static_assert(sizeof(valueTypeBytes) / sizeof(valueTypeBytes[0]) == Mat4Type + 1,
              "one size per value type up to mat4");

}  // namespace

const VertexAttributeInfo& GetVertexAttributeInfo(int attribute) {
    return vertexAttributes[attribute];
}

int FindVertexAttribute(const char* name) {
    for (int attribute = 0; attribute < VertexAttributeCount; ++attribute)
        if (std::strcmp(vertexAttributes[attribute].name, name) == 0) return attribute;
    return NoVertexAttribute;
}

int ValueTypeBytes(int type) {
    // The test comes first because codes such as NoNodeType, -1, would index outside the table.
    if (type < 0 || type > Mat4Type) return 0;
    return valueTypeBytes[type];
}
