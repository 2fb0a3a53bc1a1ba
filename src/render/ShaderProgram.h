#pragma once
// A linked OpenGL program with what introspection found in it. Type codes are
// NodeType codes (float, vec2, vec3, vec4, and mat4 for uniforms); any other
// OpenGL type is NoNodeType. The lists keep OpenGL's enumeration order. A plain record:
// the program object is released with OpenGLAPI::DeleteProgram.
#include <string>
#include <vector>

#include "graph/NodeType.h"

// The type of a uniform or vertex input whose OpenGL type has no NodeType code.
constexpr NodeType NoNodeType = static_cast<NodeType>(-1);

struct UniformInfo {
    NodeType type;
    int location;
    std::string name;
};

struct SamplerInfo {
    int location;
    std::string name;
};

struct AttributeInfo {
    NodeType type;
    int location;
    int attribute;  // VertexAttribute row, or NoVertexAttribute for an unknown name
    std::string name;
};

struct ShaderProgram {
    unsigned program = 0;
    std::vector<UniformInfo> uniforms;
    std::vector<AttributeInfo> attributes;
    std::vector<SamplerInfo> samplers;
};

// Why CreateShaderFromSource made no program, for a caller that reports it.
struct ShaderProgramFailure {
    enum Step { None, VertexStage, FragmentStage, Link };
    Step step = None;
    std::string driverLog;  // the driver's info log, as it wrote it
};

// The driver's objects of a program handed to it in one go (both stages
// compiled, then linked) whose outcome has not been asked for yet: with
// parallel shader compiles the driver may still be working on it.
struct ShaderBuild {
    unsigned program = 0;
    unsigned vertexShader = 0;
    unsigned fragmentShader = 0;
};
