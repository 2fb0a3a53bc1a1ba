/*
 * Checks the matrix and quaternion code against GLM on random parameters and against small results
 * worked out by hand. In the table-driven test, a case builds the same matrix on both sides,
 * FromGlm brings the reference into row order, and MatricesNear names the first element that
 * differs. Tests that draw at random construct their own generator with a fixed seed, so a
 * reported draw number can be repeated. The worked tests also pin down where the conventions part
 * from GLM's: argument order, an axis used unnormalised, and the layout of LookAt.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "GlmReference.h"
#include "math/Mat4.h"
#include "math/Quat.h"

namespace {

const float Pi = 3.14159265358979f;

class RandomFloats {
public:
    // The distribution is built afresh for each call, so the engine holds all the state. Requires
    // low <= high.
    float Between(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(engine);
    }
    // C++ leaves the order of the three argument calls open, so which draw becomes x may depend on
    // the compiler.
    Vec3 InBox(float extent) {
        return Vec3(Between(-extent, extent), Between(-extent, extent), Between(-extent, extent));
    }
    // Vectors shorter than 0.1 are drawn again, which keeps Normalize away from a division by a
    // length near zero.
    Vec3 UnitVector() {
        Vec3 v;
        do v = InBox(1.0f);
        while (Length(v) < 0.1f);
        return Normalize(v);
    }

private:
    std::mt19937 engine{20240607};
};

struct ReferenceCase {
    const char* name;
    // Builds one matrix with Mat4 and the same one with GLM, from random parameters.
    std::function<std::pair<Mat4, glm::mat4>(RandomFloats&)> make;
    // Largest difference allowed per element, chosen by case because rounding error grows with the
    // size of the elements and the number of operations.
    float tolerance;
};

// The cases share one engine in table order, so inserting a case or changing how many numbers it
// draws shifts the parameters of those after it.
const ReferenceCase ReferenceCases[] = {
    {"Translation",
     [](RandomFloats& r) {
         Vec3 t = r.InBox(10);
         return std::make_pair(Mat4::Translation(t), glm::translate(glm::mat4(1.0f), ToGlm(t)));
     },
     1e-6f},
    {"Scaling",
     [](RandomFloats& r) {
         Vec3 s = r.InBox(10);
         return std::make_pair(Mat4::Scaling(s), glm::scale(glm::mat4(1.0f), ToGlm(s)));
     },
     1e-6f},
    {"Rotation",
     [](RandomFloats& r) {
         float angle = r.Between(-2 * Pi, 2 * Pi);
         Vec3 axis = r.UnitVector();
         return std::make_pair(Mat4::Rotation(angle, axis),
                               glm::rotate(glm::mat4(1.0f), angle, ToGlm(axis)));
     },
     1e-5f},
    {"FromQuat of FromEuler",
     [](RandomFloats& r) {
         float ax = r.Between(-Pi, Pi), ay = r.Between(-Pi, Pi), az = r.Between(-Pi, Pi);
         return std::make_pair(Mat4::FromQuat(Quat::FromEuler(ax, ay, az)),
                               glm::mat4_cast(glm::quat(glm::vec3(ax, ay, az))));
     },
     1e-5f},
    {"Perspective",
     [](RandomFloats& r) {
         // The angle stays below π, so the tangent of its half is finite and positive. The far
         // plane lies at least 1 beyond the near one, so their difference can be divided by.
         float fovY = r.Between(0.3f, 2.5f), nearZ = r.Between(0.1f, 5.0f);
         float farZ = nearZ + r.Between(1.0f, 1000.0f), aspect = r.Between(0.5f, 3.0f);
         // Here far comes before near and aspect is last, while GLM takes aspect, near, far. All
         // are floats, so a mix-up would still compile.
         return std::make_pair(Mat4::Perspective(fovY, farZ, nearZ, aspect),
                               glm::perspective(fovY, aspect, nearZ, farZ));
     },
     1e-4f},
    {"Ortho",
     [](RandomFloats& r) {
         // Adding at least 1 to the lower bound keeps width, height and depth away from zero, as
         // the projection divides by them.
         float left = r.Between(-50, 0), right = left + r.Between(1, 50);
         float bottom = r.Between(-50, 0), top = bottom + r.Between(1, 50);
         float nearZ = r.Between(-10, 10), farZ = nearZ + r.Between(1, 100);
         // Mat4 takes the two low corners first (left, bottom, right, top); GLM pairs them by
         // axis.
         return std::make_pair(Mat4::Ortho(left, bottom, right, top, nearZ, farZ),
                               glm::ortho(left, right, bottom, top, nearZ, farZ));
     },
     1e-5f},
    {"Product",
     [](RandomFloats& r) {
         glm::mat4 a, b;
         for (int c = 0; c < 4; ++c)
             for (int row = 0; row < 4; ++row) {
                 a[c][row] = r.Between(-10, 10);
                 b[c][row] = r.Between(-10, 10);
             }
         // General matrices do not commute, so swapped operands or a transposed conversion would
         // show. An element sums four products of up to 100 each, so it can reach 400, where
         // neighbouring floats are about 3e-5 apart; hence the wide tolerance.
         return std::make_pair(FromGlm(a) * FromGlm(b), a * b);
     },
     1e-3f},
};

TEST(Mat4, MatchesGlmOverRandomParameters) {
    RandomFloats random;
    for (const ReferenceCase& c : ReferenceCases) {
        for (int i = 0; i < 50; ++i) {
            auto [ours, reference] = c.make(random);
            EXPECT_TRUE(MatricesNear(ours, FromGlm(reference), c.tolerance))
                << c.name << ", draw " << i;
        }
    }
}

TEST(Mat4, TransformsColumnVectorsLikeGlm) {
    RandomFloats random;
    for (int i = 0; i < 20; ++i) {
        Mat4 m = Mat4::Rotation(random.Between(-Pi, Pi), random.UnitVector()) *
                 Mat4::Translation(random.InBox(5));
        Vec3 p = random.InBox(5);
        Vec4 ours = m * Vec4(p.x, p.y, p.z, 1.0f);
        glm::vec4 reference = ToGlm(m) * glm::vec4(p.x, p.y, p.z, 1.0f);
        EXPECT_NEAR(ours.x, reference.x, 1e-4f);
        EXPECT_NEAR(ours.y, reference.y, 1e-4f);
        EXPECT_NEAR(ours.z, reference.z, 1e-4f);
        // Rotation and translation both keep the bottom row at (0, 0, 0, 1), so w must come out as
        // exactly 1.
        EXPECT_EQ(ours.w, 1.0f);
    }
}

// The index is row * 4 + column: y sits in row 1, column 3, which is 7. Column-by-column storage
// would put x in float 12, which must be 0 here.
TEST(Mat4, TranslationLivesInFloatsThreeSevenAndEleven) {
    Mat4 t = Mat4::Translation(Vec3(1, 2, 3));
    EXPECT_EQ(t.m[3], 1.0f);
    EXPECT_EQ(t.m[7], 2.0f);
    EXPECT_EQ(t.m[11], 3.0f);
    EXPECT_EQ(t.m[12], 0.0f);
    EXPECT_EQ(t.m[15], 1.0f);
    EXPECT_EQ(t * Vec4(0, 0, 0, 1), Vec4(1, 2, 3, 1));
}

TEST(Mat4, ProductAppliesTheRightOperandFirst) {
    EXPECT_EQ(Mat4::Translation(Vec3(1, 2, 3)) * Mat4::Translation(Vec3(10, 20, 30)),
              Mat4::Translation(Vec3(11, 22, 33)));
    // Scale first, then move: the point is scaled about the origin and then moved.
    Mat4 scaleThenMove = Mat4::Translation(Vec3(1, 0, 0)) * Mat4::Scaling(Vec3(2, 2, 2));
    // (1, 1, 1) is scaled to (2, 2, 2) and moved to (3, 2, 2). Moving first would give (4, 2, 2).
    EXPECT_EQ(scaleThenMove * Vec4(1, 1, 1, 1), Vec4(3, 2, 2, 1));
}

TEST(Mat4, RotationIsRightHandedAndKeepsTheAxisAsGiven) {
    // The negative angle matters: cosine is the same for both signs, so only the sine in y reveals
    // the direction of turn.
    const float angles[] = {0.3f, Pi / 2, -1.2f, Pi};
    for (float angle : angles) {
        Vec4 turned = Mat4::Rotation(angle, Vec3(0, 0, 1)) * Vec4(1, 0, 0, 1);
        EXPECT_NEAR(turned.x, std::cos(angle), 1e-6f) << angle;
        EXPECT_NEAR(turned.y, std::sin(angle), 1e-6f) << angle;
        EXPECT_NEAR(turned.z, 0.0f, 1e-6f) << angle;
    }
    // A longer axis is not normalised: z·z·e + c with z = 2, e = 1, c = 0.
    EXPECT_NEAR(Mat4::Rotation(Pi / 2, Vec3(0, 0, 2)).At(2, 2), 4.0f, 1e-6f);
}

TEST(Mat4, FromQuatDoesNotNormalise) {
    // w² + x² - y² - z² on the diagonal: a quaternion of length 2 scales by 4.
    Mat4 m = Mat4::FromQuat(Quat(2, 0, 0, 0));
    EXPECT_EQ(m, Mat4::Scaling(Vec3(4, 4, 4)));
}

TEST(Mat4, FromEulerAboutZEqualsRotationAboutZ) {
    for (float angle : {0.0f, 0.7f, -2.5f, Pi}) {
        EXPECT_TRUE(MatricesNear(Mat4::FromQuat(Quat::FromEuler(0, 0, angle)),
                                 Mat4::Rotation(angle, Vec3(0, 0, 1))))
            << angle;
    }
}

// Builds a matrix from its four rows, as written on paper.
Mat4 Rows(std::initializer_list<float> values) {
    // Values go in reading order. Callers pass exactly 16, since nothing here bounds i.
    Mat4 m;
    int i = 0;
    for (float v : values) m.m[i++] = v;
    return m;
}

struct LookAtCase {
    const char* name;
    Vec3 eye, target, up;
    Mat4 expected;
};

TEST(Mat4, LookAtWorkedValues) {
    // In the first case forward is (0, 0, -1) and the side, forward × up, is (1, 0, 0). The second
    // row is minus up, (0, -1, 0), and the last column is -eye, which puts -5 in the third row.
    const LookAtCase cases[] = {
        {"down the z axis", Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 1, 0),
         Rows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, -5, 0, 0, 0, 1})},
        // Up parallel to the view: the side comes from the rotated up (1, 0, 0): s = (0, 0, 1).
        {"straight down", Vec3(0, 5, 0), Vec3(0, 0, 0), Vec3(0, 1, 0),
         Rows({0, 0, 1, 0, -1, 0, 0, -5, 0, -1, 0, 0, 0, 0, 0, 1})},
        {"up given unnormalised", Vec3(0, 0, 5), Vec3(0, 0, 0), Vec3(0, 7, 0),
         Rows({1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, -5, 0, 0, 0, 1})},
    };
    for (const LookAtCase& c : cases)
        EXPECT_TRUE(MatricesNear(Mat4::LookAt(c.eye, c.target, c.up), c.expected)) << c.name;
}

TEST(Mat4, LookAtAgreesWithGlmUpToItsAxesAndTranslation) {
    // Rows: GLM's side, minus GLM's up, minus GLM's back (that is, forward); the
    // last column is -eye itself, not the eye turned into view space.
    RandomFloats random;
    const float rowSigns[3] = {1, -1, -1};
    for (int i = 0; i < 50; ++i) {
        Vec3 eye = random.InBox(20), target = random.InBox(20), up = random.UnitVector();
        // For unit vectors this length is the sine of the angle between them, so views within
        // about 3 degrees of up are skipped. There GLM would normalise a side near zero, while
        // LookAt has its own rule for a parallel up.
        if (Length(Cross(Normalize(target - eye), up)) < 0.05f) continue;
        Mat4 ours = Mat4::LookAt(eye, target, up);
        Mat4 reference = FromGlm(glm::lookAt(ToGlm(eye), ToGlm(target), ToGlm(up)));
        Mat4 expected = Mat4::Identity();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) expected.At(r, c) = rowSigns[r] * reference.At(r, c);
        expected.At(0, 3) = -eye.x;
        expected.At(1, 3) = -eye.y;
        expected.At(2, 3) = -eye.z;
        EXPECT_TRUE(MatricesNear(ours, expected, 1e-5f)) << "draw " << i;
    }
}

TEST(Mat4, PerspectiveWorkedValues) {
    // With tan(π/4) = 1 and aspect 1, both scales are 1. Depth uses -(100 + 1) / (100 - 1) and -2
    // * 100 * 1 / (100 - 1).
    Mat4 p = Mat4::Perspective(Pi / 2, 100, 1, 1);
    EXPECT_NEAR(p.At(0, 0), 1.0f, 1e-6f);
    EXPECT_NEAR(p.At(1, 1), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p.At(2, 2), -101.0f / 99.0f);
    EXPECT_FLOAT_EQ(p.At(2, 3), -200.0f / 99.0f);
    EXPECT_EQ(p.At(3, 2), -1.0f);
    EXPECT_EQ(p.At(3, 3), 0.0f);

    // Near plane to depth -1, far plane to +1: far comes before near in the arguments.
    Vec4 nearPoint = p * Vec4(0, 0, -1, 1), farPoint = p * Vec4(0, 0, -100, 1);
    // At z = -1 the depth is 101/99 - 200/99 = -1 with w = 1. At z = -100 it is 10100/99 - 200/99
    // = 100 with w = 100, giving 1.
    EXPECT_NEAR(nearPoint.z / nearPoint.w, -1.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-5f);
}

TEST(Mat4, OrthoMapsTheBoxToTheUnitCube) {
    // Near and far are distances along -z, so the box runs from z = -1 to z = -11. For x, the
    // width 8 gives 2x/8 - 4/8, taking -2 to -1 and 6 to 1.
    Mat4 o = Mat4::Ortho(-2, -1, 6, 3, 1, 11);
    Vec4 low = o * Vec4(-2, -1, -1, 1), high = o * Vec4(6, 3, -11, 1);
    EXPECT_EQ(low, Vec4(-1, -1, -1, 1));
    EXPECT_EQ(high, Vec4(1, 1, 1, 1));
}

TEST(Quat, FromEulerMatchesGlm) {
    RandomFloats random;
    for (int i = 0; i < 50; ++i) {
        float ax = random.Between(-Pi, Pi), ay = random.Between(-Pi, Pi),
              az = random.Between(-Pi, Pi);
        Quat ours = Quat::FromEuler(ax, ay, az);
        glm::quat reference(glm::vec3(ax, ay, az));
        // Comparing components is stricter than comparing rotations: q and -q turn alike, but a
        // flipped sign fails here.
        EXPECT_NEAR(ours.w, reference.w, 1e-6f);
        EXPECT_NEAR(ours.x, reference.x, 1e-6f);
        EXPECT_NEAR(ours.y, reference.y, 1e-6f);
        EXPECT_NEAR(ours.z, reference.z, 1e-6f);
    }
    EXPECT_EQ(Quat::FromEuler(0, 0, 0), Quat(1, 0, 0, 0));
}

TEST(Quat, AppliesXThenYThenZ) {
    // x by π/2 takes +y to +z; then y by π/2 takes +z to +x; z by 0 leaves it.
    Vec4 v = Mat4::FromQuat(Quat::FromEuler(Pi / 2, Pi / 2, 0)) * Vec4(0, 1, 0, 1);
    EXPECT_NEAR(v.x, 1.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    EXPECT_NEAR(v.z, 0.0f, 1e-6f);
}

}  // namespace
