#pragma once
// One stage input or output of a generated shader.
#include <cstdint>
#include <string>

struct ShaderVariable {
    int32_t type = 0;  // NodeType code
    std::string name;
    int32_t location = -1;  // 0 to 3 for the G-buffer outputs, else -1 (no layout qualifier)
};
