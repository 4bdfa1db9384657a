#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "landmarks/search_regions.h"
#include "landmarks/subvoxel_peak.h"
#include "model_fixture.h"

namespace {

TEST(ParabolaPeakOffset, VertexOfThreeScoresHeldToHalfAVoxel)
{
    struct Case {
        double below, at, above;
        double expected;
    };
    const Case cases[] = {
        {1.0, 2.0, 1.0, 0.0},                               // symmetric: the best voxel itself
        {0.0, 4.0, 2.0, 1.0 / 6.0},                         // leaning toward the voxel above
        {2.0, 4.0, 0.0, -1.0 / 6.0},                        // and below
        {0.0, 3.0, 2.0, 0.25},                              // y = -2x^2 + x + 3 peaks at x = 1/4
        {0.0, 1.0, 1.0, 0.5},                               // a tie with the voxel above: exactly half way
        {-1.0, 1.0, 1.5, 0.5},                              // beyond half a voxel: held there
        {1.5, 1.0, -1.0, -0.5},      {1.0, 1.0, 1.0, 0.0},  // flat
        {0.0, 1.0, 2.0, 0.0},                               // straight
        {2.0, 1.0, 2.0, 0.0},                               // a dip
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << row.below << " " << row.at << " " << row.above);
        EXPECT_DOUBLE_EQ(parabolaPeakOffset(row.below, row.at, row.above), row.expected);
    }
}

// A smooth blob centred at the fractional voxel (ci, cj, ck).
std::vector<short> blob(const dim& grid, double ci, double cj, double ck)
{
    std::vector<short> volume(voxelCount(grid));
    for (int k = 0; k < grid.nz; k++) {
        for (int j = 0; j < grid.ny; j++) {
            for (int i = 0; i < grid.nx; i++) {
                const double r2 = (i - ci) * (i - ci) + (j - cj) * (j - cj) + 0.5 * (k - ck) * (k - ck);
                volume[voxelIndex(grid, i, j, k)] =
                    static_cast<short>(std::lround(100.0 + 3000.0 * std::exp(-r2 / 4.5)));
            }
        }
    }
    return volume;
}

TEST(RefineOnPlane, MovesTheLandmarkOntoTheMiddleSliceAndTowardTheScorePeakWithinHalfAVoxel)
{
    // HR grid 16 x 16 x 7 of 1.5 mm (kmid 3); AC template radius 2 over three slices. The model's
    // template is a blob centred on a voxel; the volume's blob sits 0.3 voxel beyond voxel (9, 6) along i
    // and exactly on it along j, one slice off the middle. Detected at (9, 6, 4), the AC must come to the
    // middle slice, between i = 9 and 9.5 and at j = 6.
    const model_file_hdr header = modelHeader(16, 7, 1.5f, 24, 1, 1, {2, 1}, {2, 3}, {1, 3});
    const dim grid = hrGrid(header);
    const TemplateOffsets offsets = defineTemplate(header.ACradius, header.ACheight);
    const std::vector<float> pattern = unitPattern(blob(grid, 8.0, 8.0, 3.0), grid, 8, 8, 3, offsets);
    const std::string path = temporaryModelPath("subvoxel.mdl");
    writeModelFile(path, header,
                   ModelPatterns{std::vector<float>(static_cast<std::size_t>(header.RPsize), 0.0f), pattern,
                                 std::vector<float>(static_cast<std::size_t>(header.PCsize), 0.0f)},
                   model_file_tail{});
    const LandmarkModel model = readLandmarkModel(path);
    for (const double shift : {0.3, -0.3, 0.0}) {
        SCOPED_TRACE(shift);
        const std::vector<short> volume = blob(grid, 9.0 + shift, 6.0, 3.0);
        float point[4] = {(9 - 7.5f) * 1.5f, (6 - 7.5f) * 1.5f, 1.5f, 1.0f};
        refineOnPlane(point, model, Landmark::AC, volume.data());
        const double i = point[0] / 1.5 + 7.5, j = point[1] / 1.5 + 7.5;
        EXPECT_EQ(point[2], 0.0f);
        EXPECT_EQ(point[3], 1.0f);
        EXPECT_NEAR(i, 9.0 + shift, 0.1);
        EXPECT_NEAR(j, 6.0, 1e-6);
    }
}

}  // namespace
