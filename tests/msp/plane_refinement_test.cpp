#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "linalg/matrix.h"
#include "mirror_phantom.h"
#include "msp/plane_search.h"
#include "msp/shifted_frame.h"
#include "resample/reslice.h"
#include "symmetric_head.h"

namespace {

TEST(CarryPlaneBack, DividesByOnePlusTTimesTheThirdComponent)
{
    struct Case {
        PlaneVector shifted;
        float t;
        PlaneVector expected;
    };
    const Case cases[] = {
        {{0.1f, 0.2f, 0.5f}, 0.0f, {0.1f, 0.2f, 0.5f}},
        {{0.1f, 0.2f, 0.5f}, 2.0f, {0.05f, 0.1f, 0.25f}},
        {{0.0f, -0.5f, 1.0f}, -0.5f, {0.0f, -1.0f, 2.0f}},
        {{0.3f, 0.0f, 0.0f}, 7.0f, {0.3f, 0.0f, 0.0f}},  // parallel to the shift: unchanged
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.t);
        PlaneVector plane{};
        ASSERT_TRUE(carryPlaneBack(row.shifted, row.t, plane));
        EXPECT_EQ(plane, row.expected);
    }
}

TEST(CarryPlaneBack, APointOfTheShiftedPlaneLiesOnTheCarriedPlaneAfterTheShift)
{
    // Shifted frame point p is the volume's point p + (0, 0, t).
    const PlaneVector shifted{0.02f, -0.03f, 0.9f};
    const float t = 3.5f;
    PlaneVector plane{};
    ASSERT_TRUE(carryPlaneBack(shifted, t, plane));
    const float p[3] = {10.0f, -20.0f, (1.0f - 0.02f * 10.0f + 0.03f * -20.0f) / 0.9f};
    EXPECT_NEAR(shifted[0] * p[0] + shifted[1] * p[1] + shifted[2] * p[2], 1.0f, 1e-6f);
    EXPECT_NEAR(plane[0] * p[0] + plane[1] * p[1] + plane[2] * (p[2] + t), 1.0f, 1e-6f);
}

TEST(CarryPlaneBack, APlaneThroughTheVolumeCentreHasNoPlaneVector)
{
    PlaneVector plane{9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(carryPlaneBack({0.1f, 0.0f, -0.5f}, 2.0f, plane));        // 1 + 2*(-0.5) = 0
    EXPECT_FALSE(carryPlaneBack({1e38f, 0.0f, -0.5f}, 1.999999f, plane));  // finite w, infinite result
    EXPECT_EQ(plane, (PlaneVector{9.0f, 9.0f, 9.0f}));
}

TEST(OptimizeNormalVector, StartingOnTheMirrorPlaneStaysThereAndReportsItsCorrelation)
{
    // c = 1 means t = 0: the working copy is the volume resliced through the identity, and the
    // refined plane comes back unchanged from the shifted frame.
    const dim grid = phantomGrid();
    const std::vector<short> volume = mirrorPhantom(grid, 1.0f);
    float a = 0.0f, b = 0.0f, c = 1.0f;
    const float r = optimizeNormalVector(volume.data(), grid, a, b, c);

    Matrix4 identity = identity4();
    const std::vector<short> workingCopy = resliceImage(volume.data(), grid, grid, identity.data(), 1);
    EXPECT_EQ(r, reflection_cross_correlation2(workingCopy.data(), grid, a, b, c));
    EXPECT_GT(r, 0.99f);
    const float m = std::sqrt(a * a + b * b + c * c);
    EXPECT_NEAR(c / m, 1.0f, 1e-5f);
    EXPECT_NEAR(1.0f / m, 1.0f, 0.05f);
}

TEST(OptimizeNormalVector, FindsTheSymmetryPlaneOfATiltedHeadFromAnUntiltedStartOffIt)
{
    // A head symmetric about the plane n.p = d, n tilted 4 degrees about the first axis; the search
    // starts from the untilted plane z = start. Its working copy is shifted so that the starting plane
    // lies 1 mm from the copy's centre, where the plane vector (a, b, c) = n / d would pass through
    // infinity: a symmetry plane on the far side of that centre can only be reached by going on from
    // the other side.
    const dim grid{40, 44, 36, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const float tilt = 4.0f * 3.14159265f / 180.0f;
    const std::array<float, 3> normal = {0.0f, std::sin(tilt), std::cos(tilt)};
    struct Case {
        float d;
        float start;
        const char* where;
    };
    const Case cases[] = {
        {2.3f, 2.8f, "half a millimetre short of the copy's centre: one search reaches it"},
        {-3.1f, -2.6f, "the same on the other side of the grid centre"},
        {2.0f, 5.0f, "2 mm beyond the copy's centre"},
        {-9.0f, -6.0f, "2 mm beyond the copy's centre, on the other side of the grid centre"},
        {-1.5f, 0.5f, "1 mm beyond the copy's centre, across the grid centre"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.where);
        const std::vector<short> volume = symmetricHead(grid, normal, row.d);
        float a = 0.0f, b = 0.0f, c = 1.0f / row.start;
        const float startSymmetry = reflection_cross_correlation2(volume.data(), grid, a, b, c);
        const float r = optimizeNormalVector(volume.data(), grid, a, b, c);
        const float m = std::sqrt(a * a + b * b + c * c);
        const float sign = c < 0.0f ? -1.0f : 1.0f;
        // Trilinear sampling of the shell's sharp edges keeps the correlation below 1 even at the
        // true plane; on this 1 mm grid the search ends within a degree and a few tenths of a mm.
        const float cosine = sign * (a * normal[0] + b * normal[1] + c * normal[2]) / m;
        EXPECT_GT(cosine, std::cos(1.0f * 3.14159265f / 180.0f));
        EXPECT_NEAR(sign / m, row.d, 0.3f);
        EXPECT_GT(r, 0.85f);
        // The correlation above is the working copy's, resampled; the head itself must be more symmetric
        // about the plane found than about the plane the search started from.
        EXPECT_GT(reflection_cross_correlation2(volume.data(), grid, a, b, c), startSymmetry);
    }
}

TEST(OptimizeNormalVector, APlaneParallelToTheThirdAxisIsKeptAsGiven)
{
    // c = 0 has no shifted frame, nor has a c so small that t = (1 - c)/c overflows.
    const dim grid = phantomGrid();
    const std::vector<short> volume = mirrorPhantom(grid, 1.5f);
    struct Case {
        float a, b, c;
    };
    const Case cases[] = {{0.2f, 0.0f, 0.0f}, {0.0f, -0.1f, 0.0f}, {0.2f, 0.0f, 1e-45f}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.c);
        float a = row.a, b = row.b, c = row.c;
        const float r = optimizeNormalVector(volume.data(), grid, a, b, c);
        EXPECT_EQ(a, row.a);
        EXPECT_EQ(b, row.b);
        EXPECT_EQ(c, row.c);
        EXPECT_EQ(r, reflection_cross_correlation2(volume.data(), grid, row.a, row.b, row.c));
    }
}

}  // namespace
