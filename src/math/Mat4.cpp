/*
 * Builds the transforms for placing, viewing and projecting points, and multiplies them. The
 * builders fill in elements of a matrix that starts as all zeros, or as the identity, so each sets
 * the bottom row its kind needs. LookAt is the one that composes its result, from a translation
 * and a rotation, through the matrix product.
 */
#include "math/Mat4.h"

#include <cmath>

#include "math/Quat.h"

Mat4 Mat4::Identity() {
    Mat4 result;
    for (int i = 0; i < 4; ++i) result.At(i, i) = 1.0f;
    return result;
}

Mat4 Mat4::Translation(const Vec3& offset) {
    Mat4 result = Identity();
    result.At(0, 3) = offset.x;
    result.At(1, 3) = offset.y;
    result.At(2, 3) = offset.z;
    return result;
}

Mat4 Mat4::Scaling(const Vec3& scale) {
    Mat4 result;
    result.At(0, 0) = scale.x;
    result.At(1, 1) = scale.y;
    result.At(2, 2) = scale.z;
    result.At(3, 3) = 1.0f;
    return result;
}

// Axis-angle formula, valid as a pure rotation for a unit axis. A quarter turn about z has s = 1,
// c = 0, e = 1, so (1, 0, 0) goes to (0, 1, 0).
Mat4 Mat4::Rotation(float angle, const Vec3& axis) {
    const float s = std::sin(angle), c = std::cos(angle), e = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Mat4 result;
    result.At(0, 0) = x * x * e + c;
    result.At(0, 1) = x * y * e - z * s;
    result.At(0, 2) = x * z * e + y * s;
    result.At(1, 0) = x * y * e + z * s;
    result.At(1, 1) = y * y * e + c;
    result.At(1, 2) = y * z * e - x * s;
    result.At(2, 0) = x * z * e - y * s;
    result.At(2, 1) = y * z * e + x * s;
    result.At(2, 2) = z * z * e + c;
    result.At(3, 3) = 1.0f;
    return result;
}

// The diagonal uses all four squares instead of 1 - 2(...), so a quaternion of length n scales by
// n² as well: (2, 0, 0, 0) puts 4 on the first three diagonal elements.
Mat4 Mat4::FromQuat(const Quat& q) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    Mat4 result;
    result.At(0, 0) = w * w + x * x - y * y - z * z;
    result.At(0, 1) = 2.0f * (x * y - w * z);
    result.At(0, 2) = 2.0f * (x * z + w * y);
    result.At(1, 0) = 2.0f * (x * y + w * z);
    result.At(1, 1) = w * w - x * x + y * y - z * z;
    result.At(1, 2) = 2.0f * (y * z - w * x);
    result.At(2, 0) = 2.0f * (x * z - w * y);
    result.At(2, 1) = 2.0f * (y * z + w * x);
    result.At(2, 2) = w * w - x * x - y * y + z * z;
    result.At(3, 3) = 1.0f;
    return result;
}

Mat4 Mat4::LookAt(const Vec3& eye, const Vec3& target, const Vec3& up) {
    // eye and target must differ and up must not be zero, since Normalize divides by the length.
    const Vec3 forward = Normalize(target - eye);
    const Vec3 back = -forward;
    const Vec3 unitUp = Normalize(up);
    // Both factors are unit vectors, so the length of side is the sine of the angle between them;
    // below 0.001 they count as parallel. An up of (0, 1, 0) is then replaced by (1, 0, 0).
    Vec3 side = Cross(unitUp, back);
    // Up parallel to the view direction: take the up vector with its components rotated.
    if (std::fabs(static_cast<double>(Length(side))) < 0.001)
        side = Cross(Vec3(unitUp.y, unitUp.z, unitUp.x), back);
    // Normalised only after the parallel test, which needs the raw length.
    side = Normalize(side);
    // Already of unit length, as side and back are perpendicular. Looking along -z with up +y
    // gives side (1, 0, 0) and top (0, -1, 0).
    const Vec3 top = Cross(side, back);

    Mat4 rotation = Identity();
    const Vec3 rows[3] = {side, top, forward};
    for (int r = 0; r < 3; ++r) {
        rotation.At(r, 0) = rows[r].x;
        rotation.At(r, 1) = rows[r].y;
        rotation.At(r, 2) = rows[r].z;
    }
    // The rotation acts on a point first and -eye is added unrotated; the order of the factors
    // matters.
    return Translation(-eye) * rotation;
}

// Maps each range onto -1 to 1, so no two opposite bounds may be equal. With left 0 and right 800,
// x = 800 becomes 800 · 0.0025 - 1 = 1.
Mat4 Mat4::Ortho(float left, float bottom, float right, float top, float nearZ, float farZ) {
    Mat4 result;
    result.At(0, 0) = 2.0f / (right - left);
    result.At(0, 3) = -(right + left) / (right - left);
    result.At(1, 1) = 2.0f / (top - bottom);
    result.At(1, 3) = -(top + bottom) / (top - bottom);
    result.At(2, 2) = -2.0f / (farZ - nearZ);
    result.At(2, 3) = -(farZ + nearZ) / (farZ - nearZ);
    result.At(3, 3) = 1.0f;
    return result;
}

Mat4 Mat4::Perspective(float fovY, float farZ, float nearZ, float aspect) {
    const float k = 1.0f / std::tan(fovY / 2.0f);
    Mat4 result;
    result.At(0, 0) = k / aspect;
    result.At(1, 1) = k;
    result.At(2, 2) = (farZ + nearZ) / (nearZ - farZ);
    result.At(2, 3) = 2.0f * farZ * nearZ / (nearZ - farZ);
    // Makes w equal to -z for the perspective divide. With near 1 and far 3 the row above is (-2,
    // -3): z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    result.At(3, 2) = -1.0f;
    return result;
}

Mat4 Mat4::operator*(const Mat4& other) const {
    // Read the columns of other once, then combine each row of this with them.
    Vec4 columns[4];
    for (int c = 0; c < 4; ++c)
        columns[c] = Vec4(other.At(0, c), other.At(1, c), other.At(2, c), other.At(3, c));
    Mat4 result = *this;
    for (int r = 0; r < 4; ++r) {
        const float a0 = At(r, 0), a1 = At(r, 1), a2 = At(r, 2), a3 = At(r, 3);
        for (int c = 0; c < 4; ++c) {
            const Vec4& col = columns[c];
            result.At(r, c) = a0 * col.x + a1 * col.y + a2 * col.z + a3 * col.w;
        }
    }
    return result;
}

Vec4 Mat4::operator*(const Vec4& v) const {
    float out[4];
    for (int r = 0; r < 4; ++r)
        out[r] = At(r, 0) * v.x + At(r, 1) * v.y + At(r, 2) * v.z + At(r, 3) * v.w;
    return Vec4(out[0], out[1], out[2], out[3]);
}

// Exact comparison without tolerance: a NaN element makes a matrix unequal even to itself.
bool Mat4::operator==(const Mat4& o) const {
    for (int i = 0; i < 16; ++i)
        if (m[i] != o.m[i]) return false;
    return true;
}
