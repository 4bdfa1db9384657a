#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "landmarks/diagnostic_slices.h"
#include "linalg/matrix.h"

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

TEST(AcpcZoomGrid, EightPixelsPerMmReachingEightMmBeyondTheAcAndPcAndFifteenAcross)
{
    struct Case {
        const char* name;
        std::array<float, 4> ac;
        std::array<float, 4> pc;
        int nx;
    };
    // nx = 2 ceil(8 (L/2 + 8)) + 1 for an AC-PC distance of L mm; ny = 2 * 8 * 15 + 1 always.
    const Case cases[] = {
        {"27 mm on the x axis", {-13.5f, 0, 0, 1}, {13.5f, 0, 0, 1}, 2 * 172 + 1},
        {"27.074 mm, tilted and shifted", {10, 3, 0, 1}, {37, 5, 0, 1}, 2 * 173 + 1},
        {"the PC in front of the AC", {37, 5, 0, 1}, {10, 3, 0, 1}, 2 * 173 + 1},
        {"1 mm apart", {0, 0, 0, 1}, {1, 0, 0, 1}, 2 * 68 + 1},
        {"100 mm apart: the largest", {-50, 0, 0, 1}, {50, 0, 0, 1}, 2 * 464 + 1},
        {"200 mm apart: no larger", {-100, 0, 0, 1}, {100, 0, 0, 1}, 2 * 464 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const dim zoom = acpcZoomGrid(c.ac.data(), c.pc.data());
        EXPECT_EQ(zoom.nx, c.nx);
        EXPECT_EQ(zoom.ny, 241);
        EXPECT_EQ(zoom.nz, 1);
        EXPECT_EQ(zoom.dx, 0.125f);
        EXPECT_EQ(zoom.dy, 0.125f);
        EXPECT_GE(1.0f / zoom.dx, 4.0f);
    }
}

TEST(AcpcZoomSlice, BrightDotsAtTheAcAndPcPeakOnTheirPixels)
{
    // A 41 mm cube of 1 mm voxels, dark but for one bright voxel at the AC, (-13, 0, 0) mm, and one at the
    // PC, (14, 0, 0) mm. Tmsp turns it by 30 degrees about x (the dots stay, the slice's plane is oblique
    // to the voxels) and 20 degrees about z, then shifts it within the plane.
    const dim grid{41, 41, 41, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    std::vector<short> volume(voxelCount(grid), 0);
    volume[20 * 41 * 41 + 20 * 41 + 7] = 1000;
    volume[20 * 41 * 41 + 20 * 41 + 34] = 1000;
    const float toRadians = 3.14159265f / 180.0f;
    Matrix4 aboutX{};
    Matrix4 aboutZ{};
    rotate(aboutX.data(), 30.0f * toRadians, 1.0f, 0.0f, 0.0f);
    rotate(aboutZ.data(), 20.0f * toRadians, 0.0f, 0.0f, 1.0f);
    Matrix4 Tmsp{};
    multi(aboutZ.data(), 4, 4, aboutX.data(), 4, 4, Tmsp.data());
    Tmsp[3] = 2.5f;
    Tmsp[7] = -3.0f;
    const std::array<float, 4> acInVolume = {-13, 0, 0, 1};
    const std::array<float, 4> pcInVolume = {14, 0, 0, 1};
    std::array<float, 4> ac{};
    std::array<float, 4> pc{};
    multi(Tmsp.data(), 4, 4, acInVolume.data(), 4, 1, ac.data());
    multi(Tmsp.data(), 4, 4, pcInVolume.data(), 4, 1, pc.data());

    // 27 mm apart: the middle pixel (172, 120) lies midway and each landmark 13.5 mm, 108 pixels, from it.
    const dim zoom = acpcZoomGrid(ac.data(), pc.data());
    ASSERT_EQ(zoom.nx, 345);
    ASSERT_EQ(zoom.ny, 241);
    const auto pixels = acpcZoomLandmarkPixels(ac.data(), pc.data());
    EXPECT_EQ(pixels[0], (std::array<int, 2>{64, 120}));
    EXPECT_EQ(pixels[1], (std::array<int, 2>{280, 120}));

    // Each dot is brightest on its landmark's pixel and gone 1.5 mm (12 pixels) from it.
    const std::vector<short> slice = acpcZoomSlice(ac.data(), pc.data(), grid, volume.data(), Tmsp.data());
    ASSERT_EQ(slice.size(), 345u * 241u);
    for (const std::array<int, 2>& pixel : pixels) {
        SCOPED_TRACE(pixel[0]);
        const auto at = [&](int i, int j) { return slice[static_cast<std::size_t>(j) * 345 + i]; };
        int brightestI = -1;
        int brightestJ = -1;
        short brightest = -1;
        for (int j = 0; j < 241; j++) {
            for (int i = pixel[0] - 20; i <= pixel[0] + 20; i++) {
                if (at(i, j) > brightest) {
                    brightest = at(i, j);
                    brightestI = i;
                    brightestJ = j;
                }
            }
        }
        EXPECT_EQ((std::array<int, 2>{brightestI, brightestJ}), pixel);
        EXPECT_GE(brightest, 990);
        EXPECT_EQ(at(pixel[0] + 12, pixel[1]), 0);
        EXPECT_EQ(at(pixel[0], pixel[1] - 12), 0);
    }
}
