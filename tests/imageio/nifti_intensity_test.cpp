/*
 * Checks how real values become 16-bit voxels, with one table whose rows all go through
 * realValuesAsShort and are compared in both voxels and scale. Whole numbers that fit a short pass
 * unchanged with scale 1; otherwise the finite values are multiplied by 32767 over the largest
 * finite magnitude.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "imageio/nifti_intensity.h"

namespace {

struct IntensityCase {
    const char* what;
    std::vector<double> values;
    std::vector<short> expected;
    // Stored value over real value, so dividing a voxel by it gives back the real value up to
    // rounding.
    double scale;
};

TEST(RealValuesAsShort, KeepsWholeNumbersInRangeAndScalesEverythingElseByTheLargestMagnitude)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // A single value out of range changes its whole row: beside 40000, the value 20000 is stored
    // as 20000 * 32767 / 40000 = 16383.5, rounded to 16384. Unscaled rows may hold -32768, but a
    // scaled row goes no lower than -32767.
    const std::vector<IntensityCase> cases = {
        {"whole numbers at both ends of the range", {0, 255, -32768, 32767}, {0, 255, -32768, 32767}, 1.0},
        {"all zero", {0, 0, 0}, {0, 0, 0}, 1.0},
        // 0.5 * 32767 = 16383.5 rounds away from zero.
        {"fractions", {0, 0.5, 1}, {0, 16384, 32767}, 32767.0},
        {"negative largest magnitude", {-2, 1, 0.5}, {-32767, 16384, 8192}, 32767.0 / 2},
        {"one above the range", {40000, 0, 20000}, {32767, 0, 16384}, 32767.0 / 40000},
        {"one below the range", {-32769, 1}, {-32767, 1}, 32767.0 / 32769},
        {"not a number becomes zero", {nan, 2.0, 1.5}, {0, 32767, 24575}, 32767.0 / 2},
        {"infinity is left out of the largest", {infinity, -infinity, 1.5}, {0, 0, 32767}, 32767.0 / 1.5},
        // No finite value other than 0: nothing to scale by, and 0 / 0 must not reach the conversion.
        {"zeros beside infinities and not-a-number", {0, infinity, -infinity, nan, 0}, {0, 0, 0, 0, 0}, 1.0},
        {"a tiny largest magnitude does not overflow", {1e-310, 0.5e-310, 0}, {32767, 16384, 0}, 32767.0 / 1e-310},
    };
    for (const IntensityCase& row : cases) {
        SCOPED_TRACE(row.what);
        const ShortIntensities result = realValuesAsShort(row.values);
        EXPECT_EQ(result.voxels, row.expected);
        EXPECT_DOUBLE_EQ(result.scale, row.scale);
    }
}

}  // namespace
