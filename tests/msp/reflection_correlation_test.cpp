#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mirror_phantom.h"
#include "msp/plane_search.h"

namespace {

std::size_t indexOf(const dim& grid, int i, int j, int k)
{
    return (static_cast<std::size_t>(k) * grid.ny + j) * grid.nx + i;
}

TEST(ReflectionCrossCorrelation, MirrorPhantomCorrelatesPerfectlyAboutItsPlane)
{
    const dim grid = phantomGrid();
    for (const float z0 : {1.5f, -2.0f, 0.5f}) {
        SCOPED_TRACE(z0);
        const std::vector<short> volume = mirrorPhantom(grid, z0);
        // Sources are on the positive side of n.p = d; either orientation of the plane describes it.
        EXPECT_NEAR(reflection_cross_correlation(volume.data(), grid, 0.0f, 0.0f, 1.0f, z0), 1.0f, 1e-6f);
        EXPECT_NEAR(reflection_cross_correlation(volume.data(), grid, 0.0f, 0.0f, -1.0f, -z0), 1.0f, 1e-6f);
        // A plane one slice off pairs voxels of different values.
        EXPECT_LT(reflection_cross_correlation(volume.data(), grid, 0.0f, 0.0f, 1.0f, z0 + 1.0f), 0.9f);
    }
}

TEST(ReflectionCrossCorrelation, UnpairedVoxelsNeverEnterTheSums)
{
    const dim grid = phantomGrid();
    const std::vector<short> phantom = mirrorPhantom(grid, 1.5f);  // mirror slices k + k' = 18
    const float reference = reflection_cross_correlation(phantom.data(), grid, 0.0f, 0.0f, 1.0f, 1.5f);

    std::vector<short> volume = phantom;
    // A source whose mirror is zeroed background (slice 14 mirrors to slice 4).
    volume[indexOf(grid, 1, 9, 4)] = 0;
    volume[indexOf(grid, 1, 9, 14)] = 500;
    // A non-zero pair in the last column, which trilinear sampling never reads at a whole position.
    volume[indexOf(grid, 11, 5, 12)] = 700;
    volume[indexOf(grid, 11, 5, 6)] = 400;
    // Non-sources: one whose mirror would be off the grid, one facing a zero source.
    volume[indexOf(grid, 0, 0, 2)] = 900;
    volume[indexOf(grid, 4, 0, 5)] = 300;
    EXPECT_EQ(volume[indexOf(grid, 4, 0, 13)], 0);
    EXPECT_EQ(reflection_cross_correlation(volume.data(), grid, 0.0f, 0.0f, 1.0f, 1.5f), reference);
}

TEST(ReflectionCrossCorrelation, APerfectMatchOfTooFewPairsCountsAsNone)
{
    // Slice 3 holds a patch of 10 sources mirrored exactly onto slice 2 by the plane z = 1 (between
    // them), so the pairs correlate perfectly; slices 0 and 1 hold `others` non-zero voxels that are
    // neither sources nor mirrors. 10 pairs need 200 non-zero voxels at most (5 %): 20 + 180 still
    // counts, 20 + 181 does not.
    const dim grid{20, 20, 4, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    struct Case {
        int others;
        float expected;
    };
    const Case cases[] = {{0, 1.0f}, {180, 1.0f}, {181, 0.0f}, {700, 0.0f}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.others);
        std::vector<short> volume(voxelCount(grid), 0);
        for (int n = 0; n < row.others; n++) {
            volume[n] = static_cast<short>(40 + n % 17);
        }
        for (int n = 0; n < 10; n++) {
            const int i = 2 + n % 5, j = 3 + n / 5;
            const short value = static_cast<short>(100 + 7 * i + 13 * j * j);
            volume[indexOf(grid, i, j, 3)] = value;
            volume[indexOf(grid, i, j, 2)] = value;
        }
        EXPECT_NEAR(reflection_cross_correlation(volume.data(), grid, 0.0f, 0.0f, 1.0f, 1.0f), row.expected, 1e-6f);
    }
}

TEST(ReflectionCrossCorrelation, VoxelsOnThePlaneAreNotSources)
{
    // Only slice 9 (z = 1.5 mm) is filled: every voxel lies on the plane, so nothing pairs.
    const dim grid = phantomGrid();
    std::vector<short> volume(voxelCount(grid), 0);
    for (int j = 1; j < 9; j++) {
        for (int i = 1; i < 9; i++) {
            volume[indexOf(grid, i, j, 9)] = static_cast<short>(i * j);
        }
    }
    EXPECT_EQ(reflection_cross_correlation(volume.data(), grid, 0.0f, 0.0f, 1.0f, 1.5f), 0.0f);
    // Just below the slice the same voxels are sources mirrored onto slice 8, which is empty.
    EXPECT_EQ(reflection_cross_correlation(volume.data(), grid, 0.0f, 0.0f, 1.0f, 1.0f), 0.0f);
}

TEST(ReflectionCrossCorrelation, IsPearsonsCoefficientOfSourcesAndMirrorValues)
{
    // Three sources in slice 3 with mirrors in slice 1 about z = 2 - 1.5 = 0.5 mm (grid 4x4x4, 1 mm).
    // Sources f = (1, 2, 3) at columns 0..2 of row 0, mirrors g = (2, 4, 7).
    const dim grid{4, 4, 4, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    std::vector<short> volume(64, 0);
    const int f[3] = {1, 2, 3}, g[3] = {2, 4, 7};
    for (int i = 0; i < 3; i++) {
        volume[indexOf(grid, i, 0, 3)] = static_cast<short>(f[i]);
        volume[indexOf(grid, i, 0, 1)] = static_cast<short>(g[i]);
    }
    // Pearson: cov = (1*2 + 2*4 + 3*7) - 6*13/3 = 5; var f = 14 - 12 = 2; var g = 69 - 169/3 = 38/3.
    const double expected = 5.0 / std::sqrt(2.0 * 38.0 / 3.0);
    EXPECT_NEAR(reflection_cross_correlation(volume.data(), grid, 0.0f, 0.0f, 1.0f, 0.5f), expected, 1e-6);
    // Swapping roles (sources in slice 1 for the opposite normal) gives the same coefficient.
    EXPECT_NEAR(reflection_cross_correlation(volume.data(), grid, 0.0f, 0.0f, -1.0f, -0.5f), expected, 1e-6);
}

TEST(ReflectionCrossCorrelation, UndefinedCorrelationsAreZero)
{
    const dim grid{4, 4, 4, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    // Constant sources (zero variance) paired with varying mirrors.
    std::vector<short> constantSources(64, 0);
    for (int i = 0; i < 3; i++) {
        constantSources[indexOf(grid, i, 0, 3)] = 6;
        constantSources[indexOf(grid, i, 0, 1)] = static_cast<short>(i + 1);
    }
    EXPECT_EQ(reflection_cross_correlation(constantSources.data(), grid, 0.0f, 0.0f, 1.0f, 0.5f), 0.0f);
    // No voxel at all.
    const std::vector<short> blank(64, 0);
    EXPECT_EQ(reflection_cross_correlation(blank.data(), grid, 0.0f, 0.0f, 1.0f, 0.5f), 0.0f);
}

TEST(ReflectionCrossCorrelation, DoesNotDependOnTheIntensityUnit)
{
    // About a slice plane the mirror values are whole voxels and only float rounding differs; about a
    // tilted plane the interpolated mirror values are rounded to whole intensities, a coarser step
    // at the smaller scale.
    struct Case {
        float alpha, beta, gamma, d, tolerance;
    };
    const Case cases[] = {{0.0f, 0.0f, 1.0f, 1.5f, 1e-6f}, {0.05f, 0.0f, 0.99875f, 1.4f, 0.01f}};
    const dim grid = phantomGrid();
    std::vector<short> volume = mirrorPhantom(grid, 1.5f);
    volume[indexOf(grid, 3, 3, 12)] += 9;  // break the symmetry a little
    std::vector<short> scaled = volume;
    for (short& v : scaled) {
        v = static_cast<short>(v * 8);
    }
    for (const Case& row : cases) {
        SCOPED_TRACE(row.alpha);
        const float r = reflection_cross_correlation(volume.data(), grid, row.alpha, row.beta, row.gamma, row.d);
        EXPECT_GT(r, 0.5f);
        EXPECT_LT(r, 1.0f - 1e-5f);
        EXPECT_NEAR(reflection_cross_correlation(scaled.data(), grid, row.alpha, row.beta, row.gamma, row.d), r,
                    row.tolerance);
    }
}

TEST(ReflectionCrossCorrelation2, IsTheNormalFormOfThePlaneVector)
{
    const dim grid = phantomGrid();
    const std::vector<short> volume = mirrorPhantom(grid, 1.5f);
    struct Case {
        float a, b, c;
    };
    const Case cases[] = {{0.0f, 0.0f, 1.0f / 1.5f}, {0.02f, -0.01f, 0.6f}, {0.0f, 0.0f, -0.25f}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.c);
        const float m = std::sqrt(row.a * row.a + row.b * row.b + row.c * row.c);
        EXPECT_EQ(reflection_cross_correlation2(volume.data(), grid, row.a, row.b, row.c),
                  reflection_cross_correlation(volume.data(), grid, row.a / m, row.b / m, row.c / m, 1.0f / m));
    }
    // The zero vector names no plane.
    EXPECT_EQ(reflection_cross_correlation2(volume.data(), grid, 0.0f, 0.0f, 0.0f), 0.0f);
}

}  // namespace
