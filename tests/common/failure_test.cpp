/*
 * Checks that a Failure hands back its message and status unchanged, and that voxel counts do not
 * wrap at 32 bits.
 */
#include <gtest/gtest.h>

#include "common/dim.h"
#include "common/failure.h"

TEST(Failure, CarriesExactMessageAndStatus)
{
    try {
        throw Failure("\nI cannot open the model file: x.mdl.\n\n", exitFailure);
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "\nI cannot open the model file: x.mdl.\n\n");
        EXPECT_EQ(failure.status(), 1);
    }
}

TEST(Dim, VoxelCountDoesNotOverflow32Bits)
{
    dim grid;
    grid.nx = 2000;
    grid.ny = 2000;
    grid.nz = 2000;
    // 2000 x 2000 x 2000 exceeds 4,294,967,295, the largest unsigned 32-bit value.
    EXPECT_EQ(voxelCount(grid), 8000000000ULL);
}
