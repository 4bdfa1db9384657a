#include <gtest/gtest.h>

#include <array>

#include "landmarks/diagnostic_slices.h"

TEST(LandmarkPixel, IndexPlusOneHalfTruncatedTowardZero)
{
    // Five pixels of 2 mm: pixel 2 lies at 0 mm, pixel 0 at -4 mm.
    const dim slice{5, 5, 1, 1, 2.0f, 2.0f, 2.0f, 0.0f};
    struct Case {
        std::array<float, 4> point;
        std::array<int, 2> expected;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, {2, 2}},
        {{-1.0f, 0.0f, 0.0f, 1.0f}, {2, 2}},  // index 1.5 rounds up
        {{-1.2f, 0.0f, 0.0f, 1.0f}, {1, 2}},  // index 1.4
        {{3.0f, 1.0f, 0.0f, 1.0f}, {4, 3}},
        {{0.0f, 0.0f, 6.0f, 1.0f}, {2, 2}},  // z plays no part
        // Toward zero, not down: indices -0.6 and -1.0 give 0, index -2.0 gives -1.
        {{-5.2f, -6.0f, 0.0f, 1.0f}, {0, 0}},
        {{-8.0f, 0.0f, 0.0f, 1.0f}, {-1, 2}},
        // Far off the image: no overflow, still off the image.
        {{-1.0e30f, 1.0e30f, 0.0f, 1.0f}, {-1000000, 1000000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point[0] << ", " << c.point[1]);
        EXPECT_EQ(landmarkPixel(slice, c.point.data()), c.expected);
    }
}

TEST(AxialLandmarkPixels, OnTheMiddleColumnHalfTheAcpcDistanceEitherSideOfTheMiddleRow)
{
    struct Case {
        const char* name;
        float pixelSize;  // mm
        std::array<float, 4> ac;
        std::array<float, 4> pc;
        std::array<int, 2> acPixel;
        std::array<int, 2> pcPixel;
    };
    // The second pair is 27.074 mm apart: 13.54 mm either side of the middle row (15).
    const Case cases[] = {
        {"on the x axis", 1.0f, {-3, 0, 0, 1}, {3, 0, 0, 1}, {15, 12}, {15, 18}},
        {"tilted and shifted", 1.0f, {10, 3, 0, 1}, {37, 5, 0, 1}, {15, 1}, {15, 29}},
        {"2 mm pixels", 2.0f, {10, 3, 0, 1}, {37, 5, 0, 1}, {15, 8}, {15, 22}},
        {"the PC in front of the AC", 1.0f, {37, 5, 0, 1}, {10, 3, 0, 1}, {15, 1}, {15, 29}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dim slice{31, 31, 1, 1, c.pixelSize, c.pixelSize, c.pixelSize, 0.0f};
        const auto pixels = axialLandmarkPixels(c.ac.data(), c.pc.data(), slice);
        EXPECT_EQ(pixels[0], c.acPixel);
        EXPECT_EQ(pixels[1], c.pcPixel);
    }
}
