#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "linalg/grid_frames.h"
#include "outputs/aligned_images.h"

namespace {

std::array<float, 4> mapPoint(const Matrix4& m, std::array<float, 4> p)
{
    std::array<float, 4> result{};
    multi(m.data(), 4, 4, p.data(), 4, 1, result.data());
    return result;
}

// A rigid volume centred mm -> AC-PC mm: turns about z and x, then a shift.
Matrix4 someAcpc()
{
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    const float c2 = std::cos(-0.2f), s2 = std::sin(-0.2f);
    const Matrix4 aboutZ = {c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 aboutX = {1, 0, 0, 0, 0, c2, -s2, 0, 0, s2, c2, 0, 0, 0, 0, 1};
    Matrix4 result = {1, 0, 0, 4.5f, 0, 1, 0, -7, 0, 0, 1, 2, 0, 0, 0, 1};
    multi(result.data(), 4, 4, aboutX.data(), 4, 4, result.data());
    multi(result.data(), 4, 4, aboutZ.data(), 4, 4, result.data());
    return result;
}

struct OriginCase {
    AcpcOrigin origin;
    std::array<float, 3> acWorld;  // RAS mm
    std::array<float, 3> pcWorld;
};

TEST(AcpcVoxelToWorld, PutsTheAcAndPcOfTheVolumeAtTheirAcpcPlacesInRas)
{
    const float L = 26.0f;
    const dim grid{100, 120, 60, 1, 1.0f, 1.2f, 2.5f, 0.0f};
    const Matrix4 acpc = someAcpc();
    const Matrix4 acpcToCentred = inv4(acpc.data());
    Matrix4 centredToVoxel{};
    xyz2ijk(centredToVoxel.data(), grid);
    // The AC and PC as voxel indices of the volume, from their AC-PC places (PIL: the AC anterior).
    const auto voxelOf = [&](std::array<float, 4> acpcPoint) {
        return mapPoint(centredToVoxel, mapPoint(acpcToCentred, acpcPoint));
    };
    const std::array<float, 4> acVoxel = voxelOf({-L / 2, 0, 0, 1});
    const std::array<float, 4> pcVoxel = voxelOf({L / 2, 0, 0, 1});
    const std::vector<OriginCase> cases = {
        // The PC lies posterior of the AC: -y in RAS.
        {AcpcOrigin::anteriorCommissure, {0, 0, 0}, {0, -26, 0}},
        {AcpcOrigin::midpoint, {0, 13, 0}, {0, -13, 0}},
    };
    for (const OriginCase& row : cases) {
        SCOPED_TRACE(row.origin == AcpcOrigin::midpoint ? "midpoint" : "AC");
        const Matrix4 header = acpcVoxelToWorld(acpc, grid, row.origin, L);
        const std::array<float, 4> ac = mapPoint(header, acVoxel);
        const std::array<float, 4> pc = mapPoint(header, pcVoxel);
        for (std::size_t e = 0; e < 3; ++e) {
            EXPECT_NEAR(ac[e], row.acWorld[e], 1e-3) << "AC coordinate " << e;
            EXPECT_NEAR(pc[e], row.pcWorld[e], 1e-3) << "PC coordinate " << e;
        }
    }
}

TEST(AcpcVoxelToWorld, IsRigidTimesTheVoxelSizes)
{
    const dim grid{10, 10, 10, 1, 1.0f, 1.2f, 2.5f, 0.0f};
    const Matrix4 header = acpcVoxelToWorld(someAcpc(), grid, AcpcOrigin::anteriorCommissure, 20.0f);
    const float sizes[3] = {1.0f, 1.2f, 2.5f};
    for (int column = 0; column < 3; ++column) {
        const float length = std::hypot(header[column], header[4 + column], header[8 + column]);
        EXPECT_NEAR(length, sizes[column], 1e-5) << "column " << column;
    }
}

// A 9 x 9 x 9 volume of 1 mm, all 0 but one voxel of 1000.
std::vector<short> oneBrightVoxel(int i, int j, int k)
{
    std::vector<short> voxels(9 * 9 * 9, 0);
    voxels[static_cast<std::size_t>(k * 81 + j * 9 + i)] = 1000;
    return voxels;
}

std::array<int, 3> brightestIndex(const std::vector<short>& voxels, int n)
{
    const auto at = static_cast<int>(std::max_element(voxels.begin(), voxels.end()) - voxels.begin());
    return {at % n, (at / n) % n, at / (n * n)};
}

TEST(ResampleIntoAcpc, TurnsPilIntoRasAroundTheChosenOrigin)
{
    // A PIL volume already in AC-PC space (acpc = identity), AC-PC distance 4 mm: the AC lies 2 mm
    // anterior of the centre. The bright voxel sits 2 mm posterior of the centre: i = 4 + 2.
    const dim grid{9, 9, 9, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const std::vector<short> volume = oneBrightVoxel(6, 4, 4);
    for (const int method : {interpolationNearest, interpolationTrilinear}) {
        SCOPED_TRACE(method);
        // Midpoint origin: RAS (0, -2, 0), so output voxel (4, 4 - 2, 4).
        const std::vector<short> mid =
            resampleIntoAcpc(volume, grid, identity4(), AcpcOrigin::midpoint, 4.0f, 9, 1.0f, method);
        EXPECT_EQ(brightestIndex(mid, 9), (std::array<int, 3>{4, 2, 4}));
        EXPECT_EQ(*std::max_element(mid.begin(), mid.end()), 1000);
        // AC origin: 4 mm posterior of the AC, RAS (0, -4, 0).
        const std::vector<short> ac =
            resampleIntoAcpc(volume, grid, identity4(), AcpcOrigin::anteriorCommissure, 4.0f, 9, 1.0f, method);
        EXPECT_EQ(brightestIndex(ac, 9), (std::array<int, 3>{4, 0, 4}));
    }
}

TEST(ResliceSubjectIntoTarget, PutsEachSubjectPointWhereTheTransformationSends_it)
{
    const dim grid{9, 9, 9, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const Matrix4 shift = {1, 0, 0, 1, 0, 1, 0, -2, 0, 0, 1, 3, 0, 0, 0, 1};
    const std::vector<short> resliced =
        resliceSubjectIntoTarget(oneBrightVoxel(2, 5, 1), grid, grid, shift, interpolationNearest);
    EXPECT_EQ(brightestIndex(resliced, 9), (std::array<int, 3>{3, 3, 4}));
    EXPECT_EQ(*std::max_element(resliced.begin(), resliced.end()), 1000);
}

}  // namespace
