#pragma once
// Finds, in calls recorded by GLCallLog, the state calls that set a value
// already in effect: it follows the OpenGL state those calls set (enables,
// program, uniforms per program, texture units, framebuffer, buffer and vertex
// array bindings, vertex inputs per vertex array object, viewport, depth range,
// clear colour, blend function, culled face, depth mask, draw and read buffers)
// from the first call on. State not yet set by a recorded call is unknown, so
// the first call for it never counts.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

struct RedundantCalls {
    size_t total = 0;
    std::map<std::string, size_t> byFunction;  // function name to count
    std::vector<size_t> indices;               // of the redundant calls, in order
    // "glUniform1f x 3, glViewport x 1", or "none".
    std::string Describe() const;
};

// Follows the state through every call; counts the redundant ones at index countFrom and after.
RedundantCalls FindRedundantCalls(const std::vector<std::string>& calls, size_t countFrom = 0);
