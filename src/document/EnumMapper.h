#pragma once
// Maps an enum's codes to the names a document uses for them and back. A table
// is a static array of rows ending with the row {"", -1}; lookups scan it in order.
#include <cstdint>

#include "system/Logger.h"

template <typename Char>
struct EnumMapperRow {
    const Char* name;
    int32_t value;
};

template <typename Char>
class EnumMapper {
public:
    static constexpr int32_t EndValue = -1;

    constexpr explicit EnumMapper(const EnumMapperRow<Char>* rows) : rows(rows) {}

    // The name of the first row with value, or null (logged) when none has it.
    const Char* GetStringFromEnum(int32_t value) const {
        for (const EnumMapperRow<Char>* row = rows; row->value != EndValue; ++row)
            if (row->value == value) return row->name;
        LOG_ERROR("GetStringFromEnum: Unknown enum: %d.", value);
        return nullptr;
    }

    // The value of the first row named exactly name (case-sensitive), or -1.
    int32_t GetEnumFromString(const Char* name) const {
        if (!name) return EndValue;
        for (const EnumMapperRow<Char>* row = rows;; ++row) {
            if (Equal(row->name, name)) return row->value;
            if (row->value == EndValue) return EndValue;
        }
    }

private:
    static bool Equal(const Char* a, const Char* b) {
        while (*a && *a == *b) ++a, ++b;
        return *a == *b;
    }

    const EnumMapperRow<Char>* rows;
};
