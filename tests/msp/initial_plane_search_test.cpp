#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/failure.h"
#include "mirror_phantom.h"
#include "msp/plane_search.h"

namespace {

TEST(SearchDirectionFan, PoleWinsOnAMirrorPhantomWithThePlaneVectorThroughTheCentroid)
{
    // The phantom is symmetric about z = z0; for z0 < 0 the centroid offset is negative and the
    // normal is turned round, which gives the same plane vector (0, 0, 1/z0).
    const dim grid = phantomGrid();
    for (const float z0 : {1.5f, 2.0f, -2.5f}) {
        SCOPED_TRACE(z0);
        const std::vector<short> volume = mirrorPhantom(grid, z0);
        float a = -7.0f, b = -7.0f, c = -7.0f;
        const float best = searchDirectionFan(volume.data(), grid, a, b, c);
        EXPECT_NEAR(best, 1.0f, 1e-6f);
        EXPECT_EQ(a, 0.0f);
        EXPECT_EQ(b, 0.0f);
        EXPECT_EQ(c, 1.0f / z0);
    }
}

TEST(SearchDirectionFan, WithoutAnyPositiveCorrelationStartsFromThePoleThroughTheCentroid)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, short>> voxels;  // index in a 4x4x8 grid of 1 mm, value
        float expectedC;
    };
    // One voxel pairs with nothing; two voxels mirrored onto empty space likewise. Centroid slices 6
    // (z = 2.5 mm) and 1 (z = -2.5 mm, normal turned round).
    const Case cases[] = {
        {"single voxel", {{6 * 16 + 5, 40}}, 1.0f / 2.5f},
        {"two voxels below the centre", {{1 * 16 + 5, 40}, {1 * 16 + 6, 20}}, -1.0f / 2.5f},
    };
    const dim grid{4, 4, 8, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<short> volume(voxelCount(grid), 0);
        for (const auto& [index, value] : row.voxels) {
            volume[static_cast<std::size_t>(index)] = value;
        }
        float a = -7.0f, b = -7.0f, c = -7.0f;
        EXPECT_EQ(searchDirectionFan(volume.data(), grid, a, b, c), 0.0f);
        EXPECT_EQ(a, 0.0f);
        EXPECT_EQ(b, 0.0f);
        EXPECT_EQ(c, row.expectedC);
    }
}

TEST(SearchDirectionFan, PlanesThroughTheGridCentreAreMovedATenthOfASliceAway)
{
    // Symmetric about the grid centre: every candidate through the centroid has d = 0, which no
    // plane vector expresses. The winner lies 0.1 slice spacing (0.1 mm) from the centre.
    const dim grid = phantomGrid();
    const std::vector<short> volume = mirrorPhantom(grid, 0.0f);
    float a, b, c;
    const float best = searchDirectionFan(volume.data(), grid, a, b, c);
    ASSERT_TRUE(std::isfinite(a) && std::isfinite(b) && std::isfinite(c));
    EXPECT_GT(best, 0.9f);
    EXPECT_NEAR(1.0f / std::sqrt(a * a + b * b + c * c), 0.1f * grid.dz, 1e-7f);
    EXPECT_GT(c, 0.0f);
}

TEST(SearchDirectionFan, RefusesAVolumeWhoseIntensitiesSumToZero)
{
    const dim grid{4, 4, 4, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    std::vector<short> blank(64, 0);
    std::vector<short> cancelling(64, 0);
    cancelling[5] = 9;
    cancelling[40] = -9;
    for (const std::vector<short>* volume : {&blank, &cancelling}) {
        float a, b, c;
        try {
            searchDirectionFan(volume->data(), grid, a, b, c);
            ADD_FAILURE() << "no Failure thrown";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(),
                         "\nError: no head found in the volume: it is blank or of constant intensity.\n\n");
            EXPECT_EQ(failure.status(), 1);
        }
    }
}

TEST(FindInitialNormalVector, RefinementKeepsTheMirrorPlaneOfAPhantom)
{
    const dim grid = phantomGrid();
    const std::vector<short> volume = mirrorPhantom(grid, 1.5f);
    float a, b, c;
    findInitialNormalVector(volume.data(), grid, a, b, c);
    const float m = std::sqrt(a * a + b * b + c * c);
    EXPECT_NEAR(c / m, 1.0f, 1e-4f);    // normal within about 1 degree of the third axis
    EXPECT_NEAR(1.0f / m, 1.5f, 0.1f);  // offset within a tenth of a slice
}

}  // namespace
