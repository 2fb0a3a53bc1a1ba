/*
 * Pins down how the vector operators treat signed zeros, NaN and neighbouring floats, and compares
 * Normalize and Cross with GLM.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <glm/glm.hpp>

#include "math/Vec.h"

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

TEST(Vec, EqualityIsExactComponentwise) {
    struct Case {
        Vec4 a, b;
        bool equal;
    };
    // The two zeros compare equal, and NaN differs even from itself. 4.0000005f rounds to the
    // float just above 4, so any tolerance in the comparison would fail the third case.
    const Case cases[] = {
        {Vec4(1, 2, 3, 4), Vec4(1, 2, 3, 4), true},
        {Vec4(0, 0, 0, 0), Vec4(-0.0f, 0, -0.0f, 0), true},
        {Vec4(1, 2, 3, 4), Vec4(1, 2, 3, 4.0000005f), false},
        {Vec4(NaN, 0, 0, 0), Vec4(NaN, 0, 0, 0), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
        Vec3 a3(c.a.x, c.a.y, c.a.z), b3(c.b.x, c.b.y, c.b.z);
        Vec2 a2(c.a.x, c.a.y), b2(c.b.x, c.b.y);
        // The expected value is computed from the components, because the shorter vectors can be
        // equal where the Vec4s are not: the third case differs only in w.
        EXPECT_EQ(a3 == b3, c.a.x == c.b.x && c.a.y == c.b.y && c.a.z == c.b.z);
        EXPECT_EQ(a2 == b2, c.a.x == c.b.x && c.a.y == c.b.y);
    }
    Vec2 withNaN(1, NaN);
    EXPECT_FALSE(withNaN == withNaN);
}

TEST(Vec, NegationFlipsEverySignBit) {
    // Computing 0 - x would turn +0 into +0 instead of -0. Only signbit shows this, as == treats
    // both zeros alike.
    Vec3 negated = -Vec3(0.0f, -0.0f, 2.5f);
    EXPECT_TRUE(std::signbit(negated.x));
    EXPECT_FALSE(std::signbit(negated.y));
    EXPECT_EQ(negated.z, -2.5f);
}

TEST(Vec, Vec2DividesComponentwise) { EXPECT_EQ(Vec2(6, 1) / Vec2(3, 4), Vec2(2, 0.25f)); }

TEST(Vec, NormalizeAndCrossMatchGlm) {
    // No zero vector here: GLM's normalize has no finite answer for it.
    const Vec3 vectors[] = {Vec3(3, 4, 0), Vec3(-1, 2, 0.5f), Vec3(1e-3f, 0, 0),
                            Vec3(100, -200, 300)};
    for (const Vec3& v : vectors) {
        glm::vec3 n = glm::normalize(glm::vec3(v.x, v.y, v.z));
        Vec3 ours = Normalize(v);
        EXPECT_NEAR(ours.x, n.x, 1e-6f);
        EXPECT_NEAR(ours.y, n.y, 1e-6f);
        EXPECT_NEAR(ours.z, n.z, 1e-6f);
        glm::vec3 c = glm::cross(glm::vec3(v.x, v.y, v.z), glm::vec3(0.5f, -1, 2));
        EXPECT_EQ(Cross(v, Vec3(0.5f, -1, 2)), Vec3(c.x, c.y, c.z));
    }
}

}  // namespace
