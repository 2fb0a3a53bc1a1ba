#pragma once
// A 4x4 matrix of 32-bit floats stored row by row (element [r][c] is float
// 4r + c) and used with column vectors: M transforms p into M·p, so a
// translation lives in floats 3, 7 and 11. It goes to OpenGL as stored,
// without transposition; shaders then multiply with the vector on the left.
#include "math/Vec.h"

struct Quat;

struct Mat4 {
    float m[16] = {};  // row by row; all zero when default-made

    float& At(int row, int column) { return m[4 * row + column]; }
    float At(int row, int column) const { return m[4 * row + column]; }
    const float* Data() const { return m; }

    static Mat4 Identity();
    static Mat4 Translation(const Vec3& offset);
    static Mat4 Scaling(const Vec3& scale);
    // Right-handed rotation by angle (radians) about axis; the axis is not normalised.
    static Mat4 Rotation(float angle, const Vec3& axis);
    // The quaternion is not normalised first.
    static Mat4 FromQuat(const Quat& q);
    // Translation(-eye)·R, R with rows (side, s × -forward, forward).
    static Mat4 LookAt(const Vec3& eye, const Vec3& target, const Vec3& up);
    static Mat4 Ortho(float left, float bottom, float right, float top, float nearZ, float farZ);
    // Note the order: far before near.
    static Mat4 Perspective(float fovY, float farZ, float nearZ, float aspect);

    // Applied to a point, other acts first.
    Mat4 operator*(const Mat4& other) const;
    Vec4 operator*(const Vec4& v) const;

    bool operator==(const Mat4& o) const;
    bool operator!=(const Mat4& o) const { return !(*this == o); }
};
