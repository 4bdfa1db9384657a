#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "numbered_volume.h"
#include "resample/reslice.h"

namespace {

struct Probe {
    float x, y, z;
    short expected;
};

}  // namespace

TEST(LinearInterpolator, BoundariesOfTheSampledRange)
{
    const int nx = 4, ny = 3, nz = 3;
    const std::vector<short> v = numberedVolume(nx, ny, nz);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Probe probes[] = {
        {0.0f, 0.0f, 0.0f, 1},       {-0.5f, 0.0f, 0.0f, 1},   // clamped onto column 0
        {-0.99f, -0.99f, -0.99f, 1},                           // clamped on all three axes
        {-1.0f, 0.0f, 0.0f, 0},      {3.0f, 0.0f, 0.0f, 0},    // the last column at a whole number is outside
        {2.5f, 0.0f, 0.0f, 4},                                 // 3.5 + 0.5
        {0.0f, 2.0f, 0.0f, 0},                                 // the last row likewise
        {0.0f, 1.5f, 0.0f, 16},                                // 16 + 0.5, truncated
        {0.0f, 0.0f, 2.0f, 201},                               // the last slice is sampled
        {0.0f, 0.0f, 2.99f, 201},                              // ... up to the next whole number
        {0.0f, 0.0f, 3.0f, 0},       {1.0f, 1.0f, 1.5f, 162},  // 162 halfway between 112 and 212
        {nan, 0.0f, 0.0f, 0},        {0.0f, 0.0f, nan, 0},    {1e10f, 0.0f, 0.0f, 0},
        {0.0f, -1e10f, 0.0f, 0},     {0.0f, 0.0f, 3e9f, 0},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        EXPECT_EQ(linearInterpolator(p.x, p.y, p.z, v.data(), nx, ny, nz, nx * ny), p.expected);
    }
}

TEST(LinearInterpolator, CentreOfFourVoxelsRoundsHalfUp)
{
    // Both slices hold 1, 2 / 3, 4.
    const std::vector<short> v = {1, 2, 3, 4, 1, 2, 3, 4};
    EXPECT_EQ(linearInterpolator(0.5f, 0.5f, 0.5f, v.data(), 2, 2, 2, 4), 3);
    EXPECT_EQ(linearInterpolator(0.5f, 0.5f, 1.0f, v.data(), 2, 2, 2, 4), 3);  // bilinear in the last slice
}

TEST(LinearInterpolator, NegativeValuesMoveUpByOne)
{
    const std::vector<short> v = {-5, -5, -5, -5};
    EXPECT_EQ(linearInterpolator(0.0f, 0.0f, 0.0f, v.data(), 2, 2, 1, 4), -4);
}

TEST(LinearInterpolator, RowBlendsAreRoundedToFloat)
{
    // Along the row, 1000 + 0.49999997 is 1000.5 as a float; unrounded it would truncate to 1000.
    const std::vector<short> v = {1000, 1001, 1000, 1001, 1000, 1001, 1000, 1001};
    EXPECT_EQ(linearInterpolator(0x1.fffffep-2f, 0.0f, 0.0f, v.data(), 2, 2, 2, 4), 1001);
    EXPECT_EQ(linearInterpolator(0x1.fffffep-2f, 0.0f, 1.0f, v.data(), 2, 2, 2, 4), 1001);
}

TEST(LinearInterpolator, OneColumnOrOneRowIsZeroEverywhere)
{
    const std::vector<short> v(6, 50);
    for (float x : {-0.5f, 0.0f, 0.5f})
        for (float y : {-0.5f, 0.0f, 0.5f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << x << ", " << y);
            EXPECT_EQ(linearInterpolator(x, y, 0.0f, v.data(), 1, 3, 2, 3), 0);  // nx = 1
            EXPECT_EQ(linearInterpolator(y, x, 0.0f, v.data(), 3, 1, 2, 3), 0);  // ny = 1
        }
}

TEST(NearestNeighbor, AcceptsFromMinusOneAndAHalfToNxMinusAHalf)
{
    const int nx = 4, ny = 3, nz = 2;
    const std::vector<short> v = numberedVolume(nx, ny, nz);
    const Probe probes[] = {
        {0.0f, 0.0f, 0.0f, 1},
        {-1.2f, 0.0f, 0.0f, 1},  // truncation toward zero maps it to column 0
        {-1.6f, 0.0f, 0.0f, 0},
        {3.4f, 0.0f, 0.0f, 4},
        {3.5f, 0.0f, 0.0f, 0},  // nx - 0.5
        {1.5f, 1.49f, 1.2f, 113},
        {0.0f, -1.4f, 0.0f, 1},
        {0.0f, 2.5f, 0.0f, 0},
        {0.0f, 0.0f, 1.5f, 0},
        {0x1.fffffep-2f, 0.0f, 0.0f, 1},  // 0.49999997 + 0.5 stays below 1 in double
        {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0},
        {0.0f, 1e10f, 0.0f, 0},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y << ", " << p.z);
        EXPECT_EQ(nearestNeighbor(p.x, p.y, p.z, v.data(), nx, ny, nz, nx * ny), p.expected);
    }
}
