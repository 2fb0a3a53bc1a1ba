/*
 * Expands the uniform list into a constant table of GLSL name, type and byte offset, then reads
 * any record through it: an index picks a row, and the row's offset picks the field.
 */
#include "render/GlobalUniforms.h"

#include <cstddef>
#include <cstdint>

namespace {

// The global uniform table: row i is named like field i of the record.
static const GlobalUniformRow rows[] = {
#define CADENCE_GLOBAL_ROW(name, type) {"g" #name, type, offsetof(GlobalUniforms, g##name)},
    CADENCE_GLOBAL_UNIFORMS(CADENCE_GLOBAL_ROW)
#undef CADENCE_GLOBAL_ROW
};

static_assert(sizeof(rows) / sizeof(rows[0]) == GlobalUniformCount, "one row per field");

}  // namespace

const GlobalUniformRow* GetGlobalUniformRow(int index) {
    return index >= 0 && index < GlobalUniformCount ? &rows[index] : nullptr;
}

GlobalUniformField GetGlobalUniform(const GlobalUniforms& globals, int index) {
    const GlobalUniformRow* row = GetGlobalUniformRow(index);
    if (!row) return {VoidType, nullptr};
    return {static_cast<NodeType>(row->requiredType),
            reinterpret_cast<const uint8_t*>(&globals) + row->offset};
}

// The field's data is the address of a pointer, hence the one dereference. An index outside the
// table arrives as VoidType and is turned away before its null data is read.
GpuTexture* GetGlobalTexture(const GlobalUniforms& globals, int index) {
    GlobalUniformField field = GetGlobalUniform(globals, index);
    if (field.type != TextureType) return nullptr;
    return *static_cast<GpuTexture* const*>(field.data);
}
