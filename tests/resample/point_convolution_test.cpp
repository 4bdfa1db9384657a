#include <gtest/gtest.h>

#include <vector>

#include "resample/resize.h"

// Samples 1, 2, 4, ... tell which samples a sum read; the weights are exact binary fractions.
TEST(ConvPntSk, MirrorsAboutSampleZeroAtTheStartAndRepeatsTheLastSampleAtTheEnd)
{
    const std::vector<short> g = {1, 2, 4, 8, 16, 32};
    const std::vector<float> gf(g.begin(), g.end());
    const float h[3] = {0.5f, 0.25f, 0.125f};
    struct Case {
        int n;
        int p;
        double expected;
    };
    const Case cases[] = {
        {6, 0, 2.5f},    // g0 h0 + (g1 + g1) h1 + (g2 + g2) h2
        {6, 1, 3.5f},    // g1 h0 + g2 h1 + g3 h2 + g0 h1 + g1 h2
        {6, 2, 6.625f},  // interior
        {6, 4, 22.5f},   // g4 h0 + (g5 + g3) h1 + (g5 + g2) h2: g[6] is g[5]
        {6, 5, 31.0f},   // g5 h0 + (g4 + g5) h1 + (g3 + g4) h2
        {6, -1, 0.0f},   // before the line
        {6, 6, 0.0f},    // past the line
        {5, 2, 6.625f},  // exactly as long as the full kernel
        {4, 1, 0.0f},    // shorter than the full kernel: never smoothed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " p=" << c.p);
        EXPECT_EQ(conv_pnt_sk(g.data(), c.n, h, 3, c.p), c.expected);
        EXPECT_EQ(conv_pnt_sk(gf.data(), c.n, h, 3, c.p), c.expected);
    }
}

TEST(ConvPntSk, AccumulatesAndReturnsInDouble)
{
    // Added in float, the small samples would vanish against 2^24, and the odd total is not a float.
    const std::vector<float> g = {1.0f, 1.0f, 16777216.0f, 1.0f, 2.0f};
    const float h[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(conv_pnt_sk(g.data(), 5, h, 3, 2), 16777221.0);
}

TEST(ConvPntSk, SingleWeightReturnsTheSample)
{
    const std::vector<short> g = {-7, 3, 9};
    const float h[1] = {1.0f};
    for (int p = 0; p < 3; p++) EXPECT_EQ(conv_pnt_sk(g.data(), 3, h, 1, p), g[p]);
}
