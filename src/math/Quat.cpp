/*
 * Multiplies out three axis rotations into one quaternion; angles are halved, so ax = π alone
 * gives about (0, 1, 0, 0).
 */
#include "math/Quat.h"

#include <cmath>

Quat Quat::FromEuler(float ax, float ay, float az) {
    const float sx = std::sin(ax * 0.5f), cx = std::cos(ax * 0.5f);
    const float sy = std::sin(ay * 0.5f), cy = std::cos(ay * 0.5f);
    const float sz = std::sin(az * 0.5f), cz = std::cos(az * 0.5f);
    return Quat(cx * cy * cz + sx * sy * sz, sx * cy * cz - cx * sy * sz,
                cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz);
}
