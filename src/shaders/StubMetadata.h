#pragma once
// What a shader stub declares, as StubAnalyzer reads it from the stub's text:
// the function's name, result type and body, its parameters, the stage inputs
// and outputs it uses and the global uniforms it reads. Types are NodeType
// codes: FloatType, Vec2Type, Vec3Type, Vec4Type, Mat4Type, TextureType (every
// sampler kind) or VoidType. Plain data; the stub node owns the current one.
#include <cstdint>
#include <string>
#include <vector>

#include "graph/NodeType.h"
#include "graph/SlotName.h"

struct StubParam {
    int32_t type = VoidType;
    SlotName name;  // the same object names the parameter's slot
};

// Where a declaration stands in the stub's text, counted as an editor counts:
// lines from 1 (a line feed, a carriage return or both end a line), columns in
// bytes from 1. Zero when unknown.
struct StubTextPosition {
    int32_t line = 0;
    int32_t column = 0;
};

struct StubVariable {
    int32_t type = VoidType;
    std::string name;
    StubTextPosition position;  // of the name
};

struct StubGlobal {
    int32_t type = VoidType;
    std::string name;
    int32_t index = 0;          // row of the GlobalUniformTable
    bool multisample = false;   // declared as "sampler2DMS"
    bool shadow = false;        // declared as "sampler2DShadow"
    StubTextPosition position;  // of the name
};

struct StubMetadata {
    std::string name;
    int32_t returnType = VoidType;
    std::string body;                // the lines that are not metadata, each ended by one line feed
    std::vector<int32_t> bodyLines;  // the text line each body line came from, in order
    std::vector<StubParam> params;
    std::vector<StubGlobal> globals;
    std::vector<StubVariable> stageInputs;   // from ":input", in declaration order
    std::vector<StubVariable> stageOutputs;  // from ":output", in declaration order
};
