/*
 * Turns edit values into the short text shown in the log, choosing the layout by which type the
 * value holds.
 */
#include "edit/EditValue.h"

#include <cstdio>

std::string DescribeNumber(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

namespace {

std::string Components(const float* components, int count) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) out += (i ? ", " : "") + DescribeNumber(components[i]);
    return out + "]";
}

}  // namespace

std::string DescribeEditValue(const EditValue& value) {
    // These indices follow the order of types in DocumentValue and must change with it.
    switch (value.index()) {
        case 0: return DescribeNumber(std::get<float>(value));
        case 1: return Components(&std::get<Vec2>(value).x, 2);
        case 2: return Components(&std::get<Vec3>(value).x, 3);
        case 3: return Components(&std::get<Vec4>(value).x, 4);
        default: return "\"" + std::get<std::string>(value) + "\"";
    }
}
