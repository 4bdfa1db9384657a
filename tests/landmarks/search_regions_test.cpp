#include <gtest/gtest.h>

#include <cmath>

#include "landmarks/head_mask.h"
#include "landmarks/search_regions.h"
#include "model_fixture.h"

namespace {

dim isotropicGrid(int nx, int ny, int nz, float voxelSize)
{
    dim grid;
    grid.nx = nx;
    grid.ny = ny;
    grid.nz = nz;
    grid.dx = grid.dy = grid.dz = voxelSize;
    return grid;
}

int countOnes(const std::vector<unsigned char>& region)
{
    int count = 0;
    for (const unsigned char value : region) {
        count += value == 1;
    }
    return count;
}

// Every voxel of slice k equals the column's value in the expected in-plane picture (rows j, columns i).
void expectSlice(const std::vector<unsigned char>& region, const dim& grid, int k,
                 const std::vector<const char*>& picture)
{
    for (int j = 0; j < grid.ny; j++) {
        for (int i = 0; i < grid.nx; i++) {
            SCOPED_TRACE(::testing::Message() << "i " << i << " j " << j << " k " << k);
            EXPECT_EQ(region[voxelIndex(grid, i, j, k)], picture[static_cast<std::size_t>(j)][i] == '1' ? 1 : 0);
        }
    }
}

}  // namespace

TEST(ThresholdImageOtsu, SingleIntensityGivesAnEmptyMask)
{
    const std::vector<short> image(64, 300);
    int count = -1;
    const auto mask = thresholdImageOtsu(image.data(), 64, count);
    EXPECT_EQ(count, 0);
    if (mask) {
        EXPECT_EQ(*mask, std::vector<short>(64, 0));
    }
}

TEST(ThresholdImageOtsu, SeparatesTwoIntensitiesAndCountsTheHead)
{
    std::vector<short> image(100, 20);
    for (int index = 0; index < 100; index += 3) {
        image[static_cast<std::size_t>(index)] = 900;
    }
    int count = 0;
    const auto mask = thresholdImageOtsu(image.data(), 100, count);
    ASSERT_TRUE(mask.has_value());
    EXPECT_EQ(count, 34);
    for (int index = 0; index < 100; index++) {
        EXPECT_EQ((*mask)[static_cast<std::size_t>(index)], index % 3 == 0 ? 1 : 0) << index;
    }
}

TEST(ExpandMask, KeepsColumnsStrictlyInsideTheCylinderOnEverySlice)
{
    // 7 x 5 columns, 1 mm: centred x runs -3 ... 3, y -2 ... 2. Axis at (1, 0), radius 2: the columns at
    // x = -1 and x = 3 of the axis's row, and those of rows y = +-2 above and below it, lie exactly on
    // the radius and go.
    const dim grid = isotropicGrid(7, 5, 2, 1.0f);
    std::vector<short> mask(voxelCount(grid), 1);
    mask[voxelIndex(grid, 4, 2, 1)] = 0;  // a hole inside stays a hole
    const float centre[2] = {1.0f, 0.0f};
    const std::vector<unsigned char> disc = expandMask(mask.data(), grid, centre, 2.0);
    const std::vector<const char*> expected = {
        "0000000", "0001110", "0001110", "0001110", "0000000",
    };
    for (int j = 0; j < grid.ny; j++) {
        for (int i = 0; i < grid.nx; i++) {
            SCOPED_TRACE(::testing::Message() << "i " << i << " j " << j);
            const int inside = expected[static_cast<std::size_t>(j)][i] == '1';
            EXPECT_EQ(disc[static_cast<std::size_t>(j * grid.nx + i)], inside);
            EXPECT_EQ(mask[voxelIndex(grid, i, j, 0)], inside);
            EXPECT_EQ(mask[voxelIndex(grid, i, j, 1)], i == 4 && j == 2 ? 0 : inside);
        }
    }
}

TEST(InitialAC, StepsAlongAndAcrossTheDirectionToThePC)
{
    const struct {
        float RPx, RPy, PCx, PCy, along, across;
        float ACx, ACy;
    } rows[] = {
        {0, 0, 10, 0, 3, 0, 3, 0},    // straight toward the PC
        {0, 0, 10, 0, 0, 2, 0, -2},   // across is u turned by -90 degrees: (uy, -ux)
        {1, 1, 1, -9, 4, 2, -1, -3},  // u = (0, -1): across goes to (-1, 0)
        {0, 0, 3, 4, 5, 5, 7, 1},     // u = (0.6, 0.8)
        {2, 3, 2, 3, 7, 7, 2, 3},     // no direction: the estimate stays at the RP
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "PC " << row.PCx << ", " << row.PCy);
        float ACx = NAN;
        float ACy = NAN;
        initialAC(row.RPx, row.RPy, row.PCx, row.PCy, ACx, ACy, row.along, row.across);
        EXPECT_FLOAT_EQ(ACx, row.ACx);
        EXPECT_FLOAT_EQ(ACy, row.ACy);
    }
}

TEST(DefinePCregion, CylinderIncludesItsBoundaryOnSevenSlicesAboutTheMiddle)
{
    // 9 x 9 x 12, 1 mm: kmid = 5 (the lower middle slice), band 2 ... 8. The RP at (-1, 1) mm is voxel
    // (3, 5); the offset (2, -2) puts the centre at voxel (5, 3); radius 2 mm reaches (5, 1) and (7, 3)
    // exactly, not (6, 1) at sqrt(5).
    const dim grid = isotropicGrid(9, 9, 12, 1.0f);
    const float RP[4] = {-1.0f, 1.0f, 0.0f, 1.0f};
    const float offset[2] = {2.0f, -2.0f};
    const std::vector<unsigned char> region = definePCregion(grid, RP, offset, 2.0);
    const std::vector<const char*> disc = {"000000000", "000001000", "000011100", "000111110", "000011100",
                                           "000001000", "000000000", "000000000", "000000000"};
    const std::vector<const char*> empty(9, "000000000");
    for (int k = 0; k < grid.nz; k++) {
        expectSlice(region, grid, k, k >= 2 && k <= 8 ? disc : empty);
    }
    EXPECT_EQ(countOnes(region), 13 * 7);
}

TEST(DefineACregion, CylinderAboutTheInitialEstimateInMillimetres)
{
    const std::vector<const char*> empty(9, "000000000");
    const struct {
        const char* name;
        float voxelSize;
        float RP[4];
        float PC[4];
        float along, across;
        double radius;
        std::vector<const char*> slice;
    } rows[] = {
        // u = (1, 0): the estimate (2, -1) mm is voxel (6, 3); radius 1 reaches its four neighbours.
        {"toward +x",
         1.0f,
         {0, 0, 0, 1},
         {4, 0, 0, 1},
         2.0f,
         1.0f,
         1.0,
         {"000000000", "000000000", "000000100", "000001110", "000000100", "000000000", "000000000", "000000000",
          "000000000"}},
        // 2 mm voxels, u = (0, 1): the estimate (2, 4) mm is voxel (5, 6); radius 2 mm is one voxel.
        {"2 mm voxels",
         2.0f,
         {0, 0, 0, 1},
         {0, 8, 0, 1},
         4.0f,
         2.0f,
         2.0,
         {"000000000", "000000000", "000000000", "000000000", "000000000", "000001000", "000011100", "000001000",
          "000000000"}},
        // The estimate (6, -1) mm is voxel (10, 3), outside the grid: only (8, 3) at exactly 2 mm remains.
        {"centre outside",
         1.0f,
         {0, 0, 0, 1},
         {4, 0, 0, 1},
         6.0f,
         1.0f,
         2.0,
         {"000000000", "000000000", "000000000", "000000001", "000000000", "000000000", "000000000", "000000000",
          "000000000"}},
        // RP and PC at the same in-plane position: no direction, no candidates (z does not count).
        {"no direction", 1.0f, {1, 2, 0, 1}, {1, 2, 5, 1}, 2.0f, 1.0f, 3.0, empty},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const dim grid = isotropicGrid(9, 9, 9, row.voxelSize);  // kmid 4, band 1 ... 7
        const std::vector<unsigned char> region =
            defineACregion(grid, row.RP, row.PC, row.along, row.across, row.radius);
        for (int k = 0; k < grid.nz; k++) {
            expectSlice(region, grid, k, k >= 1 && k <= 7 ? row.slice : empty);
        }
    }
}
