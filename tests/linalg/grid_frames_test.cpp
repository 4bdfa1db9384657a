/*
 * Checks the conversions between voxel indices and millimetres measured from the grid centre.
 * ijk2xyz and xyz2ijk fill row-major 4x4 float matrices that are inverse to each other, with
 * xyz2ijk taking either separate numbers or a dim. The Point3 functions do the same mapping in
 * double, directly or through an affine matrix, and the last test holds them against each other
 * and against the float form. Voxel sizes of zero are covered separately, because xyz2ijk has to
 * divide by them.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "linalg/grid_frames.h"

namespace {

using Matrix = std::array<float, 16>;

// The x, y or z of T applied to (i, j, k, 1) for the given row.
float applyRow(const Matrix& T, int row, float i, float j, float k)
{
    return T[row * 4] * i + T[row * 4 + 1] * j + T[row * 4 + 2] * k + T[row * 4 + 3];
}

}  // namespace

TEST(Ijk2xyz, BuildsTheScaledCentredMatrix)
{
    Matrix T;
    // The filler shows that all 16 entries get written, the zeros included.
    T.fill(7.0f);
    ijk2xyz(T.data(), 5, 4, 1, 2.0f, 0.75f, 3.0f);
    // The diagonal holds the voxel sizes and the last column -(n - 1) / 2 * size: -(5 - 1) / 2 * 2
    // = -4 and -(4 - 1) / 2 * 0.75 = -1.125.
    const Matrix expected = {2.0f, 0, 0, -4.0f, 0, 0.75f, 0, -1.125f, 0, 0, 3.0f, 0.0f, 0, 0, 0, 1};
    EXPECT_EQ(T, expected);
}

TEST(Ijk2xyz, PutsTheOriginOnTheMiddleVoxelOrBetweenTheTwoMiddleOnes)
{
    struct Case {
        int n;
        float size;
        float index;
        float expected;
    };
    const Case cases[] = {
        {5, 2.0f, 2, 0.0f},  {5, 2.0f, 0, -4.0f},   {5, 2.0f, 4, 4.0f},  // odd: the middle voxel
        {4, 1.0f, 0, -1.5f}, {4, 1.0f, 1.5f, 0.0f}, {4, 1.0f, 2, 0.5f},  // even: halfway between
        {1, 3.0f, 0, 0.0f},                                              // a single slice sits at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << " size " << c.size << " index " << c.index);
        Matrix T;
        ijk2xyz(T.data(), c.n, c.n, c.n, c.size, c.size, c.size);
        EXPECT_EQ(applyRow(T, 0, c.index, 0, 0), c.expected);
        EXPECT_EQ(applyRow(T, 1, 0, c.index, 0), c.expected);
        EXPECT_EQ(applyRow(T, 2, 0, 0, c.index), c.expected);
        Matrix inverse;
        xyz2ijk(inverse.data(), c.n, c.n, c.n, c.size, c.size, c.size);
        // The same table read backwards: xyz2ijk has to take the expected millimetres to the index
        // they came from.
        EXPECT_EQ(applyRow(inverse, 0, c.expected, 0, 0), c.index);
        EXPECT_EQ(applyRow(inverse, 2, 0, 0, c.expected), c.index);
    }
}

TEST(Xyz2ijk, BuildsTheReciprocalMatrixAndTheDimFormAgrees)
{
    Matrix T;
    T.fill(7.0f);
    xyz2ijk(T.data(), 5, 4, 1, 3.0f, 0.5f, 1.2f);
    // The shift is in voxels here, (n - 1) / 2, so it does not depend on the voxel size: 2 for 5
    // voxels and 1.5 for 4.
    const Matrix expected = {1.0f / 3.0f, 0, 0, 2.0f, 0, 2.0f, 0, 1.5f, 0, 0, 1.0f / 1.2f, 0.0f, 0, 0, 0, 1};
    EXPECT_EQ(T, expected);

    dim grid;
    grid.nx = 5;
    grid.ny = 4;
    grid.nz = 1;
    grid.dx = 3.0f;
    grid.dy = 0.5f;
    grid.dz = 1.2f;
    grid.nt = -9;  // never read
    grid.dt = 0.0f;
    Matrix fromDim;
    fromDim.fill(7.0f);
    xyz2ijk(fromDim.data(), grid);
    EXPECT_EQ(fromDim, expected);
}

TEST(Xyz2ijk, ZeroVoxelSizeWarnsOnceAndLeavesTUntouched)
{
    struct Case {
        float dx, dy, dz;
    };
    // One zero on any axis is enough to refuse the grid, and -0.0f counts because it compares
    // equal to 0.
    const Case cases[] = {{0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 1.0f, -0.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << " " << c.dy << " " << c.dz);
        Matrix T;
        for (int entry = 0; entry < 16; ++entry) {
            // Sixteen different values, so that a write to any entry shows up in the comparison
            // with the copy.
            T[entry] = static_cast<float>(entry) + 0.5f;
        }
        const Matrix before = T;
        testing::internal::CaptureStdout();
        xyz2ijk(T.data(), 3, 3, 3, c.dx, c.dy, c.dz);
        // The whole output is compared, so a second warning, such as one for each zero axis, would
        // fail the test.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nWarning: zero voxel dimensions encountered!\n\n");
        EXPECT_EQ(T, before);

        dim grid;
        grid.nx = grid.ny = grid.nz = 3;
        grid.dx = c.dx;
        grid.dy = c.dy;
        grid.dz = c.dz;
        testing::internal::CaptureStdout();
        xyz2ijk(T.data(), grid);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nWarning: zero voxel dimensions encountered!\n\n");
        EXPECT_EQ(T, before);
    }
}

TEST(Xyz2ijk, NaNVoxelSizeIsNotZero)
{
    Matrix T{};
    testing::internal::CaptureStdout();
    // NaN compares unequal to 0, so it passes the zero check without a warning and spreads into
    // its own axis, while the second axis still gets 1 / 1.
    xyz2ijk(T.data(), 3, 3, 3, std::numeric_limits<float>::quiet_NaN(), 1.0f, 1.0f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(std::isnan(T[0]));
    EXPECT_EQ(T[5], 1.0f);
}

TEST(CentredMillimetres, DoublePairCentresTheGridAgreesWithTheFloatFormAndRoundTrips)
{
    // Voxel sizes of real scans, dyadic ones and 1.2 and 0.9 mm; odd, even and single-voxel axes.
    const dim grids[] = {
        {181, 217, 181, 1, 1.0f, 1.0f, 1.0f, 0.0f},
        {96, 128, 75, 1, 2.0f, 2.0f, 2.0f, 0.0f},
        {256, 256, 150, 1, 0.9375f, 0.9375f, 1.2f, 0.0f},
        {1, 2, 3, 1, 0.9f, 0.5f, 3.0f, 0.0f},
    };
    for (const dim& grid : grids) {
        SCOPED_TRACE(testing::Message() << grid.nx << "x" << grid.ny << "x" << grid.nz);
        const Point3 centre = {(grid.nx - 1) * 0.5, (grid.ny - 1) * 0.5, (grid.nz - 1) * 0.5};
        // Exact equality is fair: a float voxel size times a half-integer this small fits in a
        // double without rounding, so the terms cancel completely.
        EXPECT_EQ(centredMmOfVoxel(grid, centre), (Point3{0.0, 0.0, 0.0}));
        EXPECT_EQ(applyAffine(voxelToCentredMm(grid), centre), (Point3{0.0, 0.0, 0.0}));
        // Indices may be fractional and need not lie on the grid: 2.5 is beyond the last slice, 2,
        // of the smallest grid.
        const Point3 voxel = {0.0, 1.0, 2.5};
        const Point3 mm = centredMmOfVoxel(grid, voxel);
        EXPECT_EQ(mm[1], (1.0 - (grid.ny - 1) * 0.5) * grid.dy);
        const Point3 byMatrix = applyAffine(voxelToCentredMm(grid), voxel);
        const Point3 back = voxelOfCentredMm(grid, mm);
        for (std::size_t axis = 0; axis < 3; axis++) {
            EXPECT_NEAR(byMatrix[axis], mm[axis], 1e-12);
            EXPECT_NEAR(back[axis], voxel[axis], 1e-12);
        }
        Matrix single;
        ijk2xyz(single.data(), grid.nx, grid.ny, grid.nz, grid.dx, grid.dy, grid.dz);
        // Only the second axis is compared exactly. Its sizes 1, 2, 0.9375 and 0.5 are dyadic, so
        // the float matrix has no rounding by which to differ; 1.2 and 0.9 occur on the other
        // axes.
        EXPECT_EQ(applyRow(single, 1, 0.0f, 1.0f, 0.0f), static_cast<float>(mm[1]));
    }
}
