/*
 * Turns a global's name into its row index by a linear search over the whole table, and an index
 * back into its row.
 */
#include "shaders/GlobalUniformTable.h"

#include "render/GlobalUniforms.h"

static_assert(GlobalUniformRowCount == GlobalUniformCount,
              "one GlobalUniformIndex per row of the render layer's table");

int32_t GlobalUniformTable::Find(std::string_view name) {
    for (int32_t index = 0; index < GlobalUniformRowCount; ++index)
        if (name == GetGlobalUniformRow(index)->name) return index;
    return -1;
}

const GlobalUniformRow* GlobalUniformTable::Row(int32_t index) {
    return GetGlobalUniformRow(index);
}
