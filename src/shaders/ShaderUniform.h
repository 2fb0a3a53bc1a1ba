#pragma once
// One uniform or sampler a generated shader declares, and where its value comes
// from: a row of the global uniform table, or a value node of the graph.
#include <cstdint>
#include <string>

#include "shaders/GlobalUniformTable.h"

class Node;

struct ShaderUniform {
    int32_t type = 0;      // NodeType code: float, vec2, vec3, vec4, mat4 or texture
    std::string name;      // the GLSL name
    Node* node = nullptr;  // the value node that supplies the value; null for a global
    int32_t index = NodeBoundUniformIndex;  // global uniform row, or NodeBoundUniformIndex
    bool multisample = false;               // declared "sampler2DMS" (globals only)
    bool shadow = false;                    // declared "sampler2DShadow" (globals only)
};
