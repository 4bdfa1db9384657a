/*
 * Checks how resliceImage samples one volume on another grid through a 4 x 4 matrix: which
 * positions count as inside, how output millimetres become input voxel indices, and which
 * interpolator runs. Small numbered volumes let an expected value name the voxel it came from.
 * Since the call rewrites the matrix it is given, a matrix needed again is passed as a copy. The
 * last test rebuilds an oblique reslice voxel by voxel from the rewritten matrix and demands equal
 * results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "common/failure.h"
#include "linalg/matrix.h"
#include "numbered_volume.h"
#include "resample/reslice.h"

namespace {

// T is taken by value because resliceImage folds the input grid into the matrix it is given; the
// caller's own matrix stays reusable.
std::vector<short> resliceOntoSameGrid(const std::vector<short>& volume, const dim& grid, Matrix4 T, int method)
{
    return resliceImage(volume.data(), grid, grid, T.data(), method);
}

}  // namespace

TEST(ResliceImage, IdentityUnderTrilinearZeroesTheLastColumnAndRowOfEverySlice)
{
    const dim grid{5, 4, 3, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    std::vector<short> volume = numberedVolume(5, 4, 3);
    volume[(1 * 4 + 1) * 5 + 1] = -5;  // comes out raised by one
    const std::vector<short> out = resliceOntoSameGrid(volume, grid, identity4(), interpolationTrilinear);
    ASSERT_EQ(out.size(), volume.size());
    for (int k = 0; k < 3; k++)
        for (int j = 0; j < 4; j++)
            for (int i = 0; i < 5; i++) {
                SCOPED_TRACE(testing::Message() << i << ", " << j << ", " << k);
                const std::size_t v = (k * 4 + j) * 5 + i;
                // The last column and row have no neighbour at i + 1 or j + 1 and give zero,
                // whereas the last slice is still sampled.
                const short expected = i == 4 || j == 3 ? 0 : volume[v] == -5 ? -4 : volume[v];
                EXPECT_EQ(out[v], expected);
            }
}

TEST(ResliceImage, IdentityUnderNearestNeighbourCopies)
{
    const dim grid{5, 4, 3, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    std::vector<short> volume = numberedVolume(5, 4, 3);
    // Unlike under trilinear, a negative value comes through unchanged, and so do the last column
    // and row.
    volume[7] = -5;
    EXPECT_EQ(resliceOntoSameGrid(volume, grid, identity4(), interpolationNearest), volume);
}

TEST(ResliceImage, FoldsTheInputGridIntoTheCallersMatrix)
{
    // Row 0 divided by 2 gives 1, 2, 3, 4, and adding (5 - 1) / 2 makes its last entry 6; row 2
    // divided by 0.5 ends in -2 + 1 = -1. The fourth row is left alone. These numbers are exact in
    // float, so the matrices can be compared for equality.
    Matrix4 T = {2, 4, 6, 8, 1, 0, -1, 3, 0.5f, 1, 0, -1, 7, 8, 9, 10};
    const std::vector<short> volume(5 * 4 * 3, 1);
    resliceImage(volume.data(), 5, 4, 3, 2.0f, 1.0f, 0.5f, 2, 2, 2, 1.0f, 1.0f, 1.0f, T.data(), interpolationTrilinear);
    // Row r divided by the input spacing, plus the input grid's centre (n-1)/2 in the last column.
    const Matrix4 folded = {1, 2, 3, 6, 1, 0, -1, 4.5f, 1, 2, 0, -1, 7, 8, 9, 10};
    EXPECT_EQ(T, folded);
}

TEST(ResliceImage, MapsOutputCentredMillimetresToInputCentredMillimetres)
{
    // Input 1 mm, output 2 mm, both centred; a shift of +1 mm along x reads one input column further.
    const dim from{7, 5, 3, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const dim to{3, 3, 1, 1, 2.0f, 2.0f, 2.0f, 0.0f};
    const std::vector<short> volume = numberedVolume(7, 5, 3);
    // The matrix leads from output to input positions, so the shift moves the sampling points, and
    // the picture itself appears moved the other way.
    Matrix4 T = translation4(1.0f, 0.0f, 0.0f);
    // numberedVolume gives column 2, row 0, slice 1 the value 103, and column 6, row 4 of that
    // slice 147.
    const std::vector<short> out = resliceImage(volume.data(), from, to, T.data(), interpolationNearest);
    // Output column i sits at 2i - 2 + 1 mm, input column 2i + 2; row j at input row 2j; the one
    // output slice at the centre slice 1 of the input.
    EXPECT_EQ(out, (std::vector<short>{103, 105, 107, 123, 125, 127, 143, 145, 147}));
}

TEST(ResliceImage, SingleSliceIsSampledForMinusOneToOne)
{
    const dim grid{3, 3, 1, 1, 1.0f, 1.0f, 2.5f, 0.0f};
    const std::vector<short> volume = numberedVolume(3, 3, 1);
    const std::vector<short> inPlane = {1, 2, 0, 11, 12, 0, 0, 0, 0};
    struct Case {
        float shiftMillimetres;
        bool sampled;
    };
    // At a slice spacing of 2.5 mm, 2.4 mm is 0.96 of a slice and still inside, while 2.5 mm is
    // exactly 1 and outside. Inside the range the values do not fade with distance.
    const Case cases[] = {{0.0f, true}, {2.4f, true}, {-2.4f, true}, {2.5f, false}, {-2.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shiftMillimetres);
        const std::vector<short> out =
            resliceOntoSameGrid(volume, grid, translation4(0.0f, 0.0f, c.shiftMillimetres), interpolationTrilinear);
        EXPECT_EQ(out, c.sampled ? inPlane : std::vector<short>(9, 0));
    }
}

TEST(ResliceImage, TransformMovingEverythingOutsideGivesZeros)
{
    const dim grid{6, 5, 4, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    // No voxel is zero, so a single sample read from the volume would show.
    const std::vector<short> volume(6 * 5 * 4, 77);
    for (int method : {interpolationTrilinear, interpolationNearest}) {
        SCOPED_TRACE(method);
        EXPECT_EQ(resliceOntoSameGrid(volume, grid, translation4(0.0f, 40.0f, 0.0f), method),
                  std::vector<short>(6 * 5 * 4, 0));
    }
}

TEST(ResliceImage, EachMethodNamesItsInterpolatorAndAnyOtherIsAnInternalError)
{
    // Half a voxel along x: trilinear averages neighbours, nearest picks the next column. Each call
    // names its method, whatever an earlier call chose.
    const dim grid{4, 3, 2, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const std::vector<short> volume = numberedVolume(4, 3, 2);
    const Matrix4 half = translation4(0.5f, 0.0f, 0.0f);
    const std::vector<short> nearest = resliceOntoSameGrid(volume, grid, half, interpolationNearest);
    const std::vector<short> trilinear = resliceOntoSameGrid(volume, grid, half, interpolationTrilinear);
    // Without this, the comparison below would also pass if the method were ignored.
    ASSERT_NE(nearest, trilinear);
    EXPECT_EQ(resliceOntoSameGrid(volume, grid, half, interpolationNearest), nearest);
    for (const int method : {0, 3, -1}) {
        SCOPED_TRACE(method);
        try {
            resliceOntoSameGrid(volume, grid, half, method);
            ADD_FAILURE() << "no Failure thrown";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.status(), exitFailure);
            EXPECT_EQ(std::string(failure.what()), "Internal error: interpolation method " + std::to_string(method) +
                                                       " is neither trilinear (1) nor nearest neighbour (2).\n");
        }
    }
}

// The per-voxel walk gives exactly what one interpolator call per voxel at the listed float
// positions gives, under an oblique transformation between unlike grids.
TEST(ResliceImage, MatchesOneInterpolatorCallPerVoxel)
{
    const int nx = 17, ny = 15, nz = 13;
    const float dx = 0.9f, dy = 1.1f, dz = 1.3f;
    const int nx2 = 12, ny2 = 14, nz2 = 5;
    const float dx2 = 1.2f, dy2 = 0.8f, dz2 = 2.1f;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-500, 3000);
    std::vector<short> volume(static_cast<std::size_t>(nx) * ny * nz);
    for (short& v : volume) v = static_cast<short>(value(random));

    Matrix4 rotation{};
    rotate(rotation.data(), 0.3f, 0.2f, -0.5f, 1.0f);
    // Entries 3, 7 and 11 are the last column of the row-major matrix, the translation in
    // millimetres.
    rotation[3] = 1.7f;
    rotation[7] = -0.6f;
    rotation[11] = 0.9f;
    for (int method : {interpolationTrilinear, interpolationNearest}) {
        SCOPED_TRACE(method);
        // Each method gets a fresh copy, as folding the grid in twice would spoil the second pass.
        // After the call T leads straight from output millimetres to input voxel indices, which
        // the loop below relies on.
        Matrix4 T = rotation;
        const std::vector<short> out =
            resliceImage(volume.data(), nx, ny, nz, dx, dy, dz, nx2, ny2, nz2, dx2, dy2, dz2, T.data(), method);
        const auto interpolate = method == interpolationTrilinear ? linearInterpolator : nearestNeighbor;
        const float cx = static_cast<float>((nx2 - 1) * static_cast<double>(dx2) * 0.5);
        const float cy = static_cast<float>((ny2 - 1) * static_cast<double>(dy2) * 0.5);
        const float cz = static_cast<float>((nz2 - 1) * static_cast<double>(dz2) * 0.5);
        std::size_t v = 0;
        int inside = 0;
        for (int k = 0; k < nz2; k++)
            for (int j = 0; j < ny2; j++)
                for (int i = 0; i < nx2; i++, v++) {
                    const double x = i * static_cast<double>(dx2) - cx;
                    const double y = j * static_cast<double>(dy2) - cy;
                    const double z = k * static_cast<double>(dz2) - cz;
                    float p[3];
                    for (int r = 0; r < 3; r++) {
                        // The sum is built up as slice, row, then voxel, and rounded to float at
                        // each stage. Adding the terms in another order could change the last bit,
                        // and with it an interpolated value or a bounds decision.
                        const float slice = static_cast<float>(T[4 * r + 2] * z + T[4 * r + 3]);
                        const float row = static_cast<float>(T[4 * r + 1] * y + slice);
                        p[r] = static_cast<float>(T[4 * r] * x + row);
                    }
                    const short expected = interpolate(p[0], p[1], p[2], volume.data(), nx, ny, nz, nx * ny);
                    inside += expected != 0;
                    ASSERT_EQ(out[v], expected) << i << ", " << j << ", " << k;
                }
        // Guards against a match made mostly of zeros: more than 420 of the 840 output voxels must
        // be nonzero.
        EXPECT_GT(inside, nx2 * ny2 * nz2 / 2);
    }
}
