/*
 * Checks that planeSearchGrid resamples a volume to a requested number of columns without changing
 * the distance between the first and last samples of an axis, unless that axis shrinks to one
 * sample.
 */
#include <gtest/gtest.h>

#include "msp/search_grid.h"

namespace {

TEST(PlaneSearchGrid, CoarseAndFineGridsKeepEveryAxisExtent)
{
    struct Case {
        dim volume;
        int columns;
        dim expected;
    };
    const dim example{125, 125, 81, 1, 1.0f, 1.0f, 1.5f, 0.0f};
    const dim thin{125, 40, 2, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const dim single{125, 40, 1, 1, 1.0f, 1.0f, 3.0f, 0.0f};
    // For example, 124 / 31 gives a spacing of 4; the slices span 80 * 1.5 = 120, so they take 30
    // steps and 31 samples. In thin, 39 / 4 = 9.75 rounds to 10 steps of 3.9.
    const Case cases[] = {
        {example, 32, {32, 32, 31, 0, 4.0f, 4.0f, 4.0f, 0.0f}},
        {example, 64, {64, 64, 62, 0, 124.0f / 63.0f, 124.0f / 63.0f, 120.0f / 61.0f, 0.0f}},
        // An axis shorter than half a coarse voxel gets one sample and keeps its spacing.
        {thin, 32, {32, 11, 1, 0, 4.0f, 39.0f / 10.0f, 1.0f, 0.0f}},
        {single, 32, {32, 11, 1, 0, 4.0f, 39.0f / 10.0f, 3.0f, 0.0f}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.volume.nz << " slices, " << row.columns << " columns");
        const dim grid = planeSearchGrid(row.volume, row.columns);
        EXPECT_EQ(grid.nx, row.expected.nx);
        EXPECT_EQ(grid.ny, row.expected.ny);
        EXPECT_EQ(grid.nz, row.expected.nz);
        EXPECT_EQ(grid.dx, row.expected.dx);
        EXPECT_EQ(grid.dy, row.expected.dy);
        EXPECT_EQ(grid.dz, row.expected.dz);
    }
}

}  // namespace
