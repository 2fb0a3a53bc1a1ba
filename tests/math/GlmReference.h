#pragma once
// Bridges to GLM, the independent reference for the math: GLM stores matrices
// column by column (m[column][row]) while Mat4 stores them row by row.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>

#include "math/Mat4.h"

inline glm::vec3 ToGlm(const Vec3& v) { return glm::vec3(v.x, v.y, v.z); }

inline Mat4 FromGlm(const glm::mat4& reference) {
    Mat4 result;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) result.At(r, c) = reference[c][r];
    return result;
}

inline glm::mat4 ToGlm(const Mat4& matrix) {
    glm::mat4 result(0.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) result[c][r] = matrix.At(r, c);
    return result;
}

// Every element within tolerance, naming the first element that is not.
inline ::testing::AssertionResult MatricesNear(const Mat4& actual, const Mat4& expected,
                                               float tolerance = 1e-5f) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const float a = actual.At(r, c), e = expected.At(r, c);
            if (!(std::fabs(a - e) <= tolerance))
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "] is " << a << ", expected " << e;
        }
    }
    return ::testing::AssertionSuccess();
}
