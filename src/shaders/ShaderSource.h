#pragma once
// The GLSL text of one shader stage as the shader builder made it, with the
// inputs, outputs, uniforms and samplers it declares. The pass that asked for
// it owns it and binds the uniforms and samplers by name after linking.
#include <string>
#include <vector>

#include "shaders/ShaderLineMap.h"
#include "shaders/ShaderUniform.h"
#include "shaders/ShaderVariable.h"

struct ShaderSource {
    std::vector<ShaderVariable> inputs;   // sorted by name, as the "in" lines
    std::vector<ShaderVariable> outputs;  // in declaration order
    std::vector<ShaderUniform> uniforms;  // every type but texture; globals first
    std::vector<ShaderUniform> samplers;  // textures; globals first
    std::string text;
    ShaderLineMap lineMap;  // one origin per line of text
};
