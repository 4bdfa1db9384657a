#include "imageio/nifti_orientation.h"

#include <array>
#include <cmath>

#include "imageio/nifti_reader.h"

namespace {

// The letters for the positive and the negative end of world x, y, z (RAS).
constexpr std::array<char, 3> positiveEnd = {'R', 'A', 'S'};
constexpr std::array<char, 3> negativeEnd = {'L', 'P', 'I'};

// The six ways to give voxel axes 0, 1, 2 world axes.
constexpr std::array<std::array<int, 3>, 6> axisAssignments = {{
    {0, 1, 2},
    {0, 2, 1},
    {1, 0, 2},
    {1, 2, 0},
    {2, 0, 1},
    {2, 1, 0},
}};

}  // namespace

std::string orientationCodeOfVoxelToWorld(const Matrix4& voxelToWorld)
{
    // cosine[w][n]: component along world axis w of the unit vector of voxel axis n (column n).
    double cosine[3][3] = {};
    for (int n = 0; n < 3; ++n) {
        double length = 0.0;
        for (int w = 0; w < 3; ++w) {
            const double component = voxelToWorld[static_cast<std::size_t>(w * 4 + n)];
            length += component * component;
        }
        length = std::sqrt(length);
        for (int w = 0; w < 3; ++w) {
            cosine[w][n] = length > 0.0 ? voxelToWorld[static_cast<std::size_t>(w * 4 + n)] / length : 0.0;
        }
    }
    std::array<int, 3> best = axisAssignments[0];
    double bestSum = -1.0;
    for (const auto& assignment : axisAssignments) {
        double sum = 0.0;
        for (int n = 0; n < 3; ++n) {
            sum += std::fabs(cosine[assignment[static_cast<std::size_t>(n)]][n]);
        }
        if (sum > bestSum) {
            bestSum = sum;
            best = assignment;
        }
    }
    std::string code(3, ' ');
    for (int n = 0; n < 3; ++n) {
        const int w = best[static_cast<std::size_t>(n)];
        code[static_cast<std::size_t>(n)] =
            cosine[w][n] > 0.0 ? positiveEnd[static_cast<std::size_t>(w)] : negativeEnd[static_cast<std::size_t>(w)];
    }
    return code;
}

std::optional<std::string> orientationCodeFromNiftiHeader(const std::string& name)
{
    if (!isNiftiVolumeName(name)) {
        return std::nullopt;
    }
    const NiftiHeaderGeometry header = readNiftiHeaderGeometry(name);
    if (!header.voxelToWorld) {
        return std::nullopt;
    }
    return orientationCodeOfVoxelToWorld(*header.voxelToWorld);
}
