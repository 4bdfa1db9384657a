#include "landmarks/robust_reflection_correlation.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A head of 2 mm voxels, mirror-symmetric about the plane k = 35 (centred z = 0) alone: an egg of tissue
// whose brightness varies at random over about 8 mm everywhere (as grey matter,
// white matter and fluid do), mirrored, so that a plane turned or moved off the midline pairs unlike
// tissue.
const dim headGrid{81, 91, 71, 1, 2.0f, 2.0f, 2.0f, 0.0f};

struct Change {
    double lesionRadiusMm = 0.0;  // a ball of the given brightness centred 35 mm to one side
    double lesionValue = 0.0;
    double biasPerMm = 0.0;   // a multiplicative bias growing to one side
    double cutFromZMm = 1e9;  // nothing beyond this (one side of the field of view cut away)
};

// Random values in [-1, 1] on a lattice of 8 mm, interpolated linearly between its points.
class Texture {
public:
    Texture()
    {
        unsigned state = 12345u;
        for (double& value : lattice_) {
            state = state * 1664525u + 1013904223u;
            value = 2.0 * (state >> 8) / 16777216.0 - 1.0;
        }
    }
    double at(double x, double y, double z) const
    {
        const std::array<double, 3> position = {x / spacing + 12.0, y / spacing + 12.0, z / spacing + 12.0};
        std::array<int, 3> low{};
        std::array<double, 3> share{};
        for (std::size_t axis = 0; axis < 3; axis++) {
            low[axis] = static_cast<int>(std::floor(position[axis]));
            share[axis] = position[axis] - low[axis];
        }
        double value = 0.0;
        for (int corner = 0; corner < 8; corner++) {
            double weight = 1.0;
            std::array<int, 3> point{};
            for (std::size_t axis = 0; axis < 3; axis++) {
                const bool high = (corner >> axis) & 1;
                point[axis] = low[axis] + (high ? 1 : 0);
                weight *= high ? share[axis] : 1.0 - share[axis];
            }
            value += weight * lattice_[static_cast<std::size_t>((point[2] * side + point[1]) * side + point[0])];
        }
        return value;
    }

private:
    static constexpr double spacing = 8.0;
    static constexpr int side = 25;
    std::array<double, side * side * side> lattice_{};
};

std::vector<short> head(const Change& change = {})
{
    static const Texture texture;
    std::vector<short> volume(voxelCount(headGrid), 0);
    std::size_t n = 0;
    for (int k = 0; k < headGrid.nz; k++) {
        for (int j = 0; j < headGrid.ny; j++) {
            for (int i = 0; i < headGrid.nx; i++, n++) {
                const double x = (i - 40) * 2.0, y = (j - 45) * 2.0, z = (k - 35) * 2.0;
                // Longer behind than in front and below than above, as a head is.
                const double radius = std::hypot(x / (x > 0.0 ? 78.0 : 62.0), y / (y > 0.0 ? 88.0 : 70.0), z / 62.0);
                if (radius > 1.0 || z > change.cutFromZMm) {
                    continue;
                }
                double value = 600.0 + 450.0 * texture.at(x, y, std::fabs(z));
                if (std::hypot(x, y, z - 35.0) < change.lesionRadiusMm) {
                    value = change.lesionValue;
                }
                volume[n] = static_cast<short>(std::lround(value * (1.0 + change.biasPerMm * z)));
            }
        }
    }
    return volume;
}

// Volume centred mm -> the frame of a plane turned about the y axis and moved along its normal.
Matrix4 planeFrame(double turnDegrees, double shiftMm)
{
    const double angle = turnDegrees * std::numbers::pi / 180.0;
    Matrix4 frame = identity4();
    frame[0] = static_cast<float>(std::cos(angle));
    frame[2] = static_cast<float>(-std::sin(angle));
    frame[8] = static_cast<float>(std::sin(angle));
    frame[10] = static_cast<float>(std::cos(angle));
    frame[11] = static_cast<float>(-shiftMm);
    return frame;
}

}  // namespace

TEST(RobustReflectionCorrelation, OneForAMirrorSymmetricHead)
{
    EXPECT_NEAR(robustReflectionCorrelation(head().data(), headGrid, identity4()), 1.0, 1e-12);
}

TEST(RobustReflectionCorrelation, StaysHighForHalvesThatDifferAndFallsForAPlaneOffTheMidline)
{
    struct Case {
        std::string what;
        Change change;
        double turnDegrees;
        double shiftMm;
        double lowest;
        double highest;
    };
    const std::vector<Case> cases = {
        {"a dark lesion 30 mm across on one side", {15.0, 150.0}, 0.0, 0.0, 0.97, 1.0},
        {"a bright lesion 30 mm across on one side", {15.0, 1100.0}, 0.0, 0.0, 0.97, 1.0},
        {"a fluid-dark lesion 50 mm across", {25.0, 60.0}, 0.0, 0.0, 0.97, 1.0},
        {"a bias of 30 % from side to side", {0.0, 0.0, 0.0025}, 0.0, 0.0, 0.97, 1.0},
        {"the field of view cut 40 mm to one side", {0.0, 0.0, 0.0, 40.0}, 0.0, 0.0, 0.97, 1.0},
        {"the plane turned by 10 degrees", {}, 10.0, 0.0, -1.0, 0.8},
        {"the plane moved by 8 mm", {}, 0.0, 8.0, -1.0, 0.8},
        {"a lesion and the plane turned by 10 degrees", {15.0, 150.0}, 10.0, 0.0, -1.0, 0.8},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const double correlation =
            robustReflectionCorrelation(head(row.change).data(), headGrid, planeFrame(row.turnDegrees, row.shiftMm));
        EXPECT_GE(correlation, row.lowest);
        EXPECT_LE(correlation, row.highest);
    }
}

TEST(RobustReflectionCorrelation, ZeroWithoutAHeadToJudge)
{
    const std::vector<short> empty(voxelCount(headGrid), 0);
    EXPECT_EQ(robustReflectionCorrelation(empty.data(), headGrid, identity4()), 0.0);
    // A ball of 6 mm holds too few pairs.
    std::vector<short> speck(voxelCount(headGrid), 0);
    for (int k = 33; k <= 37; k++)
        for (int j = 43; j <= 47; j++)
            for (int i = 38; i <= 42; i++)
                speck[static_cast<std::size_t>(k) * 81 * 91 + static_cast<std::size_t>(j) * 81 + i] = 500;
    EXPECT_EQ(robustReflectionCorrelation(speck.data(), headGrid, identity4()), 0.0);
}
