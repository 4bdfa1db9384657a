/*
 * Checks the smoothing kernel used before resizing: its length for a given width, its weights and
 * its printed output. The kernel is symmetric and only half is stored, h[0] being the centre and
 * each later weight standing for two samples, so sums over it count the tail twice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "resample/resize.h"

namespace {

// Width in samples of the anti-aliasing kernel for spacing d going to D.
float widthInSamples(double d, double D)
{
    // For 1 mm to 2 mm this is sqrt(3 * 0.5 / 0.693), about 1.47 samples. D must not be below d,
    // or the root is NaN.
    return static_cast<float>(std::sqrt((D * D - d * d) * 0.5 / std::log(2.0))) / static_cast<float>(d);
}

}  // namespace

TEST(GaussianKernel, LengthFollowsTheWidthRoundedToNearest)
{
    struct Case {
        const char* name;
        float sd;
        int length;
    };
    const Case cases[] = {
        {"1 mm to 2 mm: 2.57*1.47+0.5 is about 4.28", widthInSamples(1.0, 2.0), 4},
        {"0.5 mm to 2 mm: about 8.95 rounds up, not down", widthInSamples(0.5, 2.0), 9},
        {"tiny width still gives one weight", 0.01f, 1},
        {"zero width", 0.0f, 1},
        {"negative width", -3.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no case expects, so a length left unset is noticed.
        int L = -1;
        const std::vector<float> h = gaussian_kernel(c.sd, L, 0);
        EXPECT_EQ(L, c.length);
        ASSERT_EQ(h.size(), static_cast<std::size_t>(c.length));
    }
}

TEST(GaussianKernel, ZeroWidthIsTheSingleWeightOne)
{
    int L = 0;
    EXPECT_EQ(gaussian_kernel(0.0f, L, 0), std::vector<float>{1.0f});
}

// Weights of the halving kernel (1 mm to 2 mm): float weights normalised by a float sum that adds the
// centre once and the tail twice.
TEST(GaussianKernel, HalvingKernelWeightsAreExact)
{
    int L = 0;
    // The argument is about 1.471, the 1 mm to 2 mm width; hexadecimal literals fix every bit for
    // the exact comparison below.
    const std::vector<float> h = gaussian_kernel(0x1.7897f2p+0f, L, 0);
    const std::vector<float> expected = {0x1.1a0214p-2f, 0x1.bfa8f4p-3f, 0x1.bfa8f4p-4f, 0x1.1a0212p-5f};
    EXPECT_EQ(h, expected);
}

TEST(GaussianKernel, FullKernelSumsToOne)
{
    for (float sd : {0.3f, 1.47f, 3.29f, 7.5f}) {
        SCOPED_TRACE(sd);
        int L = 0;
        const std::vector<float> h = gaussian_kernel(sd, L, 0);
        double sum = h[0];
        for (int i = 1; i < L; i++) {
            sum += 2.0 * h[i];
            // Weights must fall strictly from the centre outwards.
            EXPECT_LT(h[i], h[i - 1]);
        }
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
}

TEST(GaussianKernel, VerboseOnePrintsWidthAndWeights)
{
    int L = 0;
    testing::internal::CaptureStdout();
    gaussian_kernel(0.0f, L, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nsd=0.000000\nKernel values:\nh[0]=1.000000\n");

    testing::internal::CaptureStdout();
    // Printing belongs to level 1 alone; level 2 stays silent.
    gaussian_kernel(1.5f, L, 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
