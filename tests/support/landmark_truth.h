// Landmarks as the truth has them against landmarks as an estimate places them, in a volume's centred
// millimetres (voxel-grid millimetres about the grid's middle, which do not depend on the orientation code
// the volume is read with).
//
// Include from a test file as "../support/landmark_truth.h".
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "common/dim.h"
#include "linalg/matrix.h"

// Voxel indices (i, j, k) of a volume in its centred millimetres.
inline std::array<double, 3> centredMillimetres(const std::array<double, 3>& voxel, const dim& grid)
{
    return {(voxel[0] - (grid.nx - 1) / 2.0) * grid.dx, (voxel[1] - (grid.ny - 1) / 2.0) * grid.dy,
            (voxel[2] - (grid.nz - 1) / 2.0) * grid.dz};
}

// A landmark of a sample head's truth record ("AC": [i, j, k] under landmarks_voxel) in the volume's
// centred millimetres.
inline std::array<double, 3> truthMillimetres(const std::string& stem, const std::string& name, const dim& grid)
{
    std::ifstream truth(stem + ".json");
    const std::string text((std::istreambuf_iterator<char>(truth)), std::istreambuf_iterator<char>());
    const std::size_t at = text.find('[', text.find("\"" + name + "\"", text.find("landmarks_voxel")));
    std::array<double, 3> voxel{};
    std::sscanf(text.c_str() + at, "[%lf, %lf, %lf]", &voxel[0], &voxel[1], &voxel[2]);
    return centredMillimetres(voxel, grid);
}

// Where the AC-PC transformation puts a point of AC-PC space, in the volume's centred millimetres.
inline std::array<double, 3> volumePointOf(const Matrix4& acpc, const std::array<double, 3>& acpcPoint)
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

inline double distance(const std::array<double, 3>& a, const std::array<double, 3>& b)
{
    return std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
}
