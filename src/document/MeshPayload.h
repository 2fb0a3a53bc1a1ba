#pragma once
// The vertex and index arrays of a "Static Mesh". Counts come from the file, so
// they are bounded before anything is allocated, and every index must lie below
// the vertex count: drawing through a larger one would read outside the buffer.
#include <cstdint>

#include <rapidjson/document.h>

#include "document/PayloadResult.h"

class StaticMeshNode;

// Most floats of vertex data and most indices one mesh may hold (256 MiB each).
constexpr int64_t MaxMeshFloats = 64 * 1024 * 1024;
constexpr int64_t MaxMeshIndices = 64 * 1024 * 1024;

PayloadResult DeserializeStaticMeshNode(const rapidjson::Value& element, StaticMeshNode& node);
