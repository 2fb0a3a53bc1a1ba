#pragma once
// The engine-wide uniforms a stub may declare with ":global", each with the
// type a declaration must have. The row index is the global's identity: the
// shader builder and the pass carry it. The rows themselves are the render
// layer's table, which the GlobalUniforms record is laid out by.
#include <cstdint>
#include <string_view>

#include "render/GlobalUniforms.h"

enum GlobalUniformIndex : int32_t {
#define CADENCE_GLOBAL_INDEX(name, type) Global##name,
    CADENCE_GLOBAL_UNIFORMS(CADENCE_GLOBAL_INDEX)
#undef CADENCE_GLOBAL_INDEX
        GlobalUniformRowCount,
    NodeBoundUniformIndex = GlobalUniformRowCount  // a uniform fed by a value node, not by a row
};


class GlobalUniformTable {
public:
    // The row of exactly this name (same length and bytes), or -1.
    static int32_t Find(std::string_view name);
    // Row index in [0, GlobalUniformRowCount); anything else answers null.
    static const GlobalUniformRow* Row(int32_t index);
};
