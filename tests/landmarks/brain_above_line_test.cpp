#include "landmarks/brain_above_line.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

// A ball of uniform brightness in an empty volume of 1 mm voxels stored in PIL order (i posterior, j
// inferior, k left), so that AC-PC mm are its centred mm shifted to the AC-PC midpoint.
struct Ball {
    double radius = 40.0;
    double ahead = 0.0;      // of its centre from the AC-PC midpoint, mm
    double below = 0.0;      // likewise
    double cutBelow = 1e9;   // nothing of it more than this below the midpoint's line
    int rowsAbove = 80;      // the volume's extent above the midpoint, mm
};

InputVolume ballVolume(const Ball& ball)
{
    InputVolume volume;
    volume.grid = {160, 80 + ball.rowsAbove, 40, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const dim& grid = volume.grid;
    volume.voxels.assign(voxelCount(grid), 0);
    // The midpoint at voxel (79.5, rowsAbove, 19.5): the grid's centre lies (rowsAbove + 80 - 1) / 2 rows down.
    for (int k = 0; k < grid.nz; k++) {
        for (int j = 0; j < grid.ny; j++) {
            for (int i = 0; i < grid.nx; i++) {
                const double posterior = i - 79.5;
                const double inferior = j - ball.rowsAbove;
                const double left = k - 19.5;
                const double x = posterior + ball.ahead;
                const double y = inferior - ball.below;
                if (x * x + y * y + left * left <= ball.radius * ball.radius && inferior <= ball.cutBelow) {
                    volume.voxels[static_cast<std::size_t>(k) * grid.nx * grid.ny + j * grid.nx + i] = 1000;
                }
            }
        }
    }
    return volume;
}

std::optional<BrainAboveLine> measured(const Ball& ball)
{
    const InputVolume volume = ballVolume(ball);
    const double centreRow = (volume.grid.ny - 1) / 2.0;
    // Volume centred mm -> AC-PC mm: the midpoint lies rowsAbove - centreRow along j from the grid's centre.
    Matrix4 acpc = identity4();
    acpc[7] = static_cast<float>(-(ball.rowsAbove - centreRow));
    std::vector<short> headMask(volume.voxels.size());
    for (std::size_t index = 0; index < headMask.size(); index++) {
        headMask[index] = volume.voxels[index] > 0 ? 1 : 0;
    }
    return brainAboveLine(volume, acpc, headMask);
}

// A half disc of radius r has its centroid 4r / (3 pi) above its diameter, and the square root of its area
// is r sqrt(pi / 2): the height over the size is the same for every radius.
const double halfDiscHeight = 4.0 / (3.0 * std::numbers::pi) / std::sqrt(std::numbers::pi / 2.0);

}  // namespace

// Balls with a known mid-sagittal section: where its part above the AC-PC line is centred, as a share of
// its size, whatever the ball's size or what lies below the line.
TEST(BrainAboveLine, TheDomeAboveTheLineIsMeasuredAgainstItsOwnSize)
{
    const double halfDisc = std::numbers::pi * 40.0 * 40.0 / 2.0;
    const struct {
        const char* what;
        Ball ball;
        double area;
        double ahead;
        double height;
    } cases[] = {
        {"centred on the midpoint", {}, halfDisc, 0.0, halfDiscHeight},
        {"a smaller brain", {.radius = 30.0}, std::numbers::pi * 30.0 * 30.0 / 2.0, 0.0, halfDiscHeight},
        {"centred 10 mm ahead", {.ahead = 10.0}, halfDisc, 10.0 / std::sqrt(halfDisc), halfDiscHeight},
        {"centred 10 mm behind", {.ahead = -10.0}, halfDisc, -10.0 / std::sqrt(halfDisc), halfDiscHeight},
        {"cut 10 mm below the line", {.cutBelow = 10.0}, halfDisc, 0.0, halfDiscHeight},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const std::optional<BrainAboveLine> brain = measured(row.ball);
        ASSERT_TRUE(brain.has_value());
        EXPECT_NEAR(brain->areaMm2, row.area, 0.02 * row.area);
        EXPECT_NEAR(brain->centreAhead, row.ahead, 0.005);
        EXPECT_NEAR(brain->centreHeight, row.height, 0.01);
    }
}

TEST(BrainAboveLine, ALineNearTheTopLeavesLittleAboveIt)
{
    // A cap 4 mm high of a disc of 40 mm: its pixels 1 to 3 mm above the line, 30 + 25 + 18 of them.
    const std::optional<BrainAboveLine> brain = measured({.below = 36.0});
    ASSERT_TRUE(brain.has_value());
    EXPECT_NEAR(brain->areaMm2, 73.0, 5.0);
    EXPECT_NEAR(brain->wholeAreaMm2, std::numbers::pi * 40.0 * 40.0, 0.02 * std::numbers::pi * 40.0 * 40.0);
}

TEST(BrainAboveLine, ADomeTheVolumeCutsAcrossIsNotMeasured)
{
    EXPECT_FALSE(measured({.rowsAbove = 5}).has_value());
    // Cut 30 mm up, three quarters of its height: it meets the volume's edge along 53 mm, 1.1 times the
    // square root of its area, and is measured.
    EXPECT_TRUE(measured({.rowsAbove = 30}).has_value());
}

// The midpoint a level line through which leaves the dome as right results have it: just in front of a
// ball's centre and at about its height, wherever the ball lies in the volume; nothing for a ball the
// volume cuts across above the line.
TEST(LevelAcpcMidpointFromBrain, LiesWhereTheBrainsShapePutsIt)
{
    for (const Ball& ball :
         {Ball{}, Ball{.ahead = 12.0, .below = -8.0}, Ball{.radius = 30.0, .ahead = -6.0, .below = 5.0}}) {
        SCOPED_TRACE(ball.ahead);
        const InputVolume volume = ballVolume(ball);
        // The volume's centred mm -> a frame of the same axes with its origin at the AC-PC midpoint of the
        // fixture, whose place the search must find again relative to the ball.
        Matrix4 frame = identity4();
        frame[7] = static_cast<float>(-(ball.rowsAbove - (volume.grid.ny - 1) / 2.0));
        std::vector<short> headMask(volume.voxels.size());
        for (std::size_t index = 0; index < headMask.size(); index++) {
            headMask[index] = volume.voxels[index] > 0 ? 1 : 0;
        }
        const std::optional<std::array<float, 2>> middle = levelAcpcMidpointFromBrain(volume, frame, headMask);
        ASSERT_TRUE(middle.has_value());
        // x runs posterior and y inferior: the ball's centre lies at (-ahead, below). The dome's height over
        // its size changes little with the line's height, which is therefore found to a few millimetres.
        const double size = std::sqrt(std::numbers::pi * ball.radius * ball.radius / 2.0);
        EXPECT_NEAR((*middle)[0], -ball.ahead - 0.05 * size, 2.0);
        EXPECT_NEAR((*middle)[1], ball.below, 5.0);
    }
}
