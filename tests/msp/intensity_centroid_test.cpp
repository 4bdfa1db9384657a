/*
 * Checks compute_cm against centroids worked out by hand. Volumes are stored with the column index
 * running fastest, then row, then slice, and results come back through cx, cy and cz. Where the
 * intensities have a non-zero sum the comparison is exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "mirror_phantom.h"
#include "msp/plane_search.h"

namespace {

TEST(IntensityCentroid, WeightsVoxelIndicesByIntensityInCentredMillimetres)
{
    // 4 x 3 x 2 grid with spacings 2, 3, 0.5: voxel (3, 0, 1) of weight 3 and voxel (0, 2, 0) of
    // weight 1. Index centroid (9/4, 2/4, 3/4); centred (0.75, -0.5, 0.25); in mm (1.5, -1.5, 0.125).
    std::vector<short> volume(4 * 3 * 2, 0);
    volume[1 * 12 + 0 * 4 + 3] = 3;
    volume[0 * 12 + 2 * 4 + 0] = 1;
    float cx, cy, cz;
    compute_cm(volume.data(), 4, 3, 2, 2.0f, 3.0f, 0.5f, cx, cy, cz);
    EXPECT_EQ(cx, 1.5f);
    EXPECT_EQ(cy, -1.5f);
    EXPECT_EQ(cz, 0.125f);
}

TEST(IntensityCentroid, NegativeVoxelsCountWithTheirSign)
{
    // Weights 3 at i = 0 and -1 at i = 2 of a 3-column row: (0*3 + 2*(-1))/(3 - 1) = -1, centred -2.
    const std::vector<short> volume = {3, 0, -1};
    float cx, cy, cz;
    compute_cm(volume.data(), 3, 1, 1, 1.0f, 1.0f, 1.0f, cx, cy, cz);
    EXPECT_EQ(cx, -2.0f);
    EXPECT_EQ(cy, 0.0f);
    EXPECT_EQ(cz, 0.0f);
}

TEST(IntensityCentroid, MirrorPhantomHasItsCentroidOnTheMirrorPlane)
{
    const dim grid = phantomGrid();
    const std::vector<short> volume = mirrorPhantom(grid, 1.5f);
    float cx, cy, cz;
    compute_cm(volume.data(), grid.nx, grid.ny, grid.nz, grid.dx, grid.dy, grid.dz, cx, cy, cz);
    // Paired slices satisfy k + k' = 18, so the mean slice is 9 whatever values the pairs hold,
    // and cz = (9 - 7.5) * 1 mm = 1.5.
    EXPECT_EQ(cz, 1.5f);
}

TEST(IntensityCentroid, IntensitiesSummingToZeroGiveNoFiniteCentroid)
{
    // The second volume is not blank: 5 at (0, 0, 0) and -5 at (1, 1, 0) cancel in the total
    // weight.
    const std::vector<short> cases[] = {std::vector<short>(8, 0), {5, 0, 0, -5, 0, 0, 0, 0}};
    for (const std::vector<short>& volume : cases) {
        SCOPED_TRACE(volume[0]);
        float cx, cy, cz;
        compute_cm(volume.data(), 2, 2, 2, 1.0f, 1.0f, 1.0f, cx, cy, cz);
        // One non-finite component is enough to pass.
        EXPECT_FALSE(std::isfinite(cx) && std::isfinite(cy) && std::isfinite(cz));
    }
}

}  // namespace
