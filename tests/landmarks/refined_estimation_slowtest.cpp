#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/sample_heads.h"
#include "imageio/input_volume.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/model_file.h"

namespace {

// A landmark of a sample head's truth record ("AC": [i, j, k] under landmarks_voxel) in the volume's
// centred millimetres.
std::array<double, 3> truthMillimetres(const std::string& stem, const std::string& name, const dim& grid)
{
    std::ifstream truth(stem + ".json");
    const std::string text((std::istreambuf_iterator<char>(truth)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find('[', text.find("\"" + name + "\"", text.find("landmarks_voxel")));
    std::array<double, 3> voxel{};
    std::sscanf(text.c_str() + at, "[%lf, %lf, %lf]", &voxel[0], &voxel[1], &voxel[2]);
    return {(voxel[0] - (grid.nx - 1) / 2.0) * grid.dx, (voxel[1] - (grid.ny - 1) / 2.0) * grid.dy,
            (voxel[2] - (grid.nz - 1) / 2.0) * grid.dz};
}

// Where the AC-PC transformation puts a point of AC-PC space, in the volume's centred millimetres.
std::array<double, 3> volumePointOf(const Matrix4& acpc, const std::array<double, 3>& acpcPoint)
{
    // acpc is rigid: its inverse applies the transposed rotation to the point less the translation.
    std::array<double, 3> point{};
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) {
            point[column] += acpc[row * 4 + column] * (acpcPoint[row] - acpc[row * 4 + 3]);
        }
    }
    return point;
}

double distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

TEST(RefinedEstimation, KeepsTheSymmetryPlaneAndPutsTheAcAndPcWithinAMillimetre)
{
    const std::string stem = sampleMovedHead("refine-colin-lpi",
                                             "--source colin --seed 31 --rotate 8 -6 12 --shift 6 "
                                             "-4 5 --code LPI --noise 0.02 --bias 0.15");
    const InputVolume volume = readInputVolume(stem + ".hdr", "LPI");
    const LandmarkModel model = readLandmarkModel(std::string(TESSALOID_SOURCE_DIR) + "/models/T1acpc.mdl");
    const VolumeEstimate levelled = estimateAcpc(volume, model, {50.0, 15.0, 15.0});
    const VolumeEstimate refined = estimateAcpc(volume, model, {50.0, 15.0, 15.0}, EstimationOptions{true});

    // The levelling turns nothing: the plane stays the one the symmetry search found.
    EXPECT_EQ(refined.tmspFound, levelled.tmspFound);
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) {
            EXPECT_EQ(refined.tmspLevelled[row * 4 + column], refined.tmspFound[row * 4 + column]);
        }
    }
    EXPECT_EQ(refined.ac[2], 0.0f);
    EXPECT_EQ(refined.pc[2], 0.0f);

    const double length = std::hypot(refined.pc[0] - refined.ac[0], refined.pc[1] - refined.ac[1]);
    const std::array<double, 3> ac = volumePointOf(refined.acpc, {-length / 2.0, 0.0, 0.0});
    const std::array<double, 3> pc = volumePointOf(refined.acpc, {length / 2.0, 0.0, 0.0});
    const double acError = distance(ac, truthMillimetres(stem, "AC", volume.grid));
    const double pcError = distance(pc, truthMillimetres(stem, "PC", volume.grid));
    std::printf("refined: AC %.3f mm, PC %.3f mm from the truth\n", acError, pcError);
    EXPECT_LT(acError, 1.0);
    EXPECT_LT(pcError, 1.0);
}
