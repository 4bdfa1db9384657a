#include <gtest/gtest.h>

#include <cmath>

#include "imageio/orientation.h"
#include "linalg/matrix.h"
#include "msp/plane_transform.h"

namespace {

std::array<float, 3> apply(const Matrix4& T, float x, float y, float z)
{
    return {T[0] * x + T[1] * y + T[2] * z + T[3], T[4] * x + T[5] * y + T[6] * z + T[7],
            T[8] * x + T[9] * y + T[10] * z + T[11]};
}

TEST(PlaneTransform, APlaneAcrossTheThirdAxisIsATranslationAfterThePermutation)
{
    struct Case {
        const char* code;
        float z0;
    };
    const Case cases[] = {{"PIL", 4.0f}, {"RAS", 4.0f}, {"LPI", 0.5f}, {"SAR", 2.0f}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.code);
        Matrix4 P{};
        PILtransform(row.code, P.data());
        Matrix4 expected = identity4();
        expected[11] = -row.z0;
        multi(expected.data(), 4, 4, P.data(), 4, 4, expected.data());
        EXPECT_EQ(planeTransform(0.0f, 0.0f, 1.0f / row.z0, P.data()), expected);
    }
}

TEST(PlaneTransform, CarriesTheTiltedPlaneOntoZZeroWithItsNearestPointAtTheOrigin)
{
    // For c < 0 the normal is turned round: positive z after the transform is still the side the
    // normal (-a, -b, -c) points to, and the turn is about (-b, a, 0), left fixed.
    struct Case {
        float a, b, c;
    };
    const Case cases[] = {{0.01f, -0.02f, 0.25f}, {0.01f, -0.02f, -0.25f}, {-0.05f, 0.0f, -0.4f}, {0.0f, 0.03f, 0.1f}};
    const Matrix4 P = identity4();
    for (const Case& row : cases) {
        SCOPED_TRACE(row.c);
        const Matrix4 T = planeTransform(row.a, row.b, row.c, P.data());
        const double m = std::sqrt(double(row.a) * row.a + double(row.b) * row.b + double(row.c) * row.c);
        const double sign = row.c < 0 ? -1.0 : 1.0;
        const double n[3] = {sign * row.a / m, sign * row.b / m, sign * row.c / m};  // oriented normal

        // The plane's nearest point (n/|v| = v/|v|^2) goes to the origin.
        const auto origin = apply(T, row.a / (m * m), row.b / (m * m), row.c / (m * m));
        for (float component : origin) {
            EXPECT_NEAR(component, 0.0f, 1e-5f);
        }
        // Two more points of the plane stay at z = 0.
        for (const auto& [x, y] : {std::pair{20.0f, 0.0f}, std::pair{-10.0f, 30.0f}}) {
            const float z = static_cast<float>((1.0 - row.a * x - row.b * y) / row.c);
            EXPECT_NEAR(apply(T, x, y, z)[2], 0.0f, 1e-4f);
        }
        // The oriented normal becomes +z; the rotation axis (-b, a, 0)*sign is not moved.
        const auto turnedNormal = apply(T, float(n[0]), float(n[1]), float(n[2]));
        const auto originImage = apply(T, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR(turnedNormal[0] - originImage[0], 0.0f, 1e-6f);
        EXPECT_NEAR(turnedNormal[1] - originImage[1], 0.0f, 1e-6f);
        EXPECT_NEAR(turnedNormal[2] - originImage[2], 1.0f, 1e-6f);
        const float axis[3] = {float(n[1]), float(-n[0]), 0.0f};
        const auto turnedAxis = apply(T, axis[0], axis[1], axis[2]);
        for (int r = 0; r < 3; r++) {
            EXPECT_NEAR(turnedAxis[r] - originImage[r], axis[r], 1e-6f);
        }
        EXPECT_NEAR(det4(T.data()), 1.0f, 1e-5f);
    }
}

TEST(PlaneTransform, NearlyPolarPlanesGiveFiniteTransforms)
{
    struct Case {
        float a, b, c;
    };
    const Case cases[] = {{1e-8f, 0.0f, 1.0f}, {0.0f, 1e-20f, 3.0f}, {1e-7f, -1e-7f, -0.7f}, {0.0f, 0.0f, -0.2f}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.c);
        const Matrix4 T = planeTransform(row.a, row.b, row.c, identity4().data());
        for (float element : T) {
            ASSERT_TRUE(std::isfinite(element));
        }
        EXPECT_NEAR(T[0], 1.0f, 1e-6f);
        EXPECT_NEAR(T[10], 1.0f, 1e-6f);
        EXPECT_NEAR(T[11], -1.0f / row.c, 1e-5f);  // the plane z = 1/c moves to z = 0
    }
}

TEST(PlaneTransform, TheTiltIsTheArcCosineRoundedToFloat)
{
    // The plane 0.000285051356*y + 0.01*z = 1 has gamma = 0x1.ffcac6p-1. Its arc cosine,
    // 0.028499611653430707, lies just above the midpoint of two floats, so rounded to float it is
    // 0x1.d2f00ap-6; a single-precision arc cosine may return the float below. The turn is about the
    // first axis, so Tmsp[9] is the sine of the angle exactly and tells the two apart.
    const float b = 0x1.2ae5e4p-12f;
    const float c = 0.01f;
    const float theta = 0x1.d2f00ap-6f;
    const Matrix4 T = planeTransform(0.0f, b, c, identity4().data());
    EXPECT_EQ(T[9], std::sin(theta));
    EXPECT_EQ(T[6], -std::sin(theta));
    EXPECT_EQ(T[5], std::cos(theta));
}

}  // namespace
