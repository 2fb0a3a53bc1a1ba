#pragma once
// A rotation quaternion of 32-bit floats, stored scalar part first (w, x, y, z).
// It is only built from angles; turn it into a matrix with Mat4::FromQuat.
struct Quat {
    float w = 1, x = 0, y = 0, z = 0;
    Quat() = default;
    Quat(float w, float x, float y, float z) : w(w), x(x), y(y), z(z) {}

    // Rotation about x by ax first, then about y by ay, then about z by az (fixed
    // axes, radians): the product qz·qy·qx.
    static Quat FromEuler(float ax, float ay, float az);

    bool operator==(const Quat& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Quat& o) const { return !(*this == o); }
};
