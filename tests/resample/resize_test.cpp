/*
 * Checks the resampling of volumes, one axis at a time, against a simple reference and against
 * small cases worked by hand. The reference gathers one line, places each output sample on it,
 * then smooths, interpolates or copies depending on whether the sample count falls, rises or
 * stays. Both forms get the same seeded random volumes and must agree exactly, so the reference
 * also fixes where values are rounded to float. The last test judges geometry instead, by
 * following a blob through a round trip.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "resample/resize.h"

namespace {

// One axis pass written the plain way: one line at a time, conv_pnt_sk at the two bracketing samples.
template <class In, class Out>
std::vector<Out> resizeAxisOneLineAtATime(const std::vector<In>& input, const int size[3], int axis, float d, int N,
                                          float D)
{
    const int n = size[axis];
    int outSize[3] = {size[0], size[1], size[2]};
    outSize[axis] = N;
    std::vector<Out> output(static_cast<std::size_t>(outSize[0]) * outSize[1] * outSize[2]);
    // Voxels lie with x fastest, then y, then z. A new count along one axis changes the strides of
    // the later axes, so input and output each need their own: 23 x 5 x 4 has strides 1, 23, 115,
    // and with x cut to 12 they are 1, 12, 60.
    const std::size_t strides[3] = {1, static_cast<std::size_t>(size[0]), static_cast<std::size_t>(size[0]) * size[1]};
    const std::size_t outStrides[3] = {1, static_cast<std::size_t>(outSize[0]),
                                       static_cast<std::size_t>(outSize[0]) * outSize[1]};
    // Half the distance between the first and last sample centres. Input and output are aligned at
    // these midpoints, not at their first samples.
    const float c1 = static_cast<float>((n - 1) * static_cast<double>(d) * 0.5);
    const float c2 = static_cast<float>((N - 1) * static_cast<double>(D) * 0.5);
    float s = 0.0f;
    // Blur width in input samples, nonzero only when the spacing grows, which also keeps the
    // square root's argument positive. For d = 1 and D = 2 it is sqrt(3 * 0.5 / ln 2), about 1.47.
    if (D > d)
        s = static_cast<float>(
                std::sqrt((static_cast<double>(D) * D - static_cast<double>(d) * d) * 0.5 / std::log(2.0))) /
            d;
    int L = 1;
    const std::vector<float> h = gaussian_kernel(s, L, 0);

    std::vector<In> line(static_cast<std::size_t>(n));
    for (int a = 0; a < outSize[(axis + 1) % 3]; a++) {
        for (int b = 0; b < outSize[(axis + 2) % 3]; b++) {
            const std::size_t base = a * strides[(axis + 1) % 3] + b * strides[(axis + 2) % 3];
            const std::size_t outBase = a * outStrides[(axis + 1) % 3] + b * outStrides[(axis + 2) % 3];
            for (int q = 0; q < n; q++) line[q] = input[base + q * strides[axis]];
            for (int m = 0; m < N; m++) {
                const double pos = (m * static_cast<double>(D) - c2 + c1) / d;
                // The cast truncates towards zero, so a position just before the start keeps t = 0
                // and gets a negative f. When 9 samples at 2.0 become 20 at 0.85, the first
                // position is (8 - 8.075) / 2 = -0.0375 and the value is 1.0375 line[0] - 0.0375
                // line[1].
                const int t = static_cast<int>(pos);
                const float f = static_cast<float>(pos - t);
                double value = 0.0;
                // The sample counts choose the branch, not the spacings: fewer samples go through
                // the kernel even at width 0, and equal counts are copied index by index whatever
                // D is.
                if (N < n) {
                    if (f == 0.0f)
                        value = conv_pnt_sk(line.data(), n, h.data(), L, t);
                    else
                        value = (1.0 - f) * conv_pnt_sk(line.data(), n, h.data(), L, t) +
                                f * conv_pnt_sk(line.data(), n, h.data(), L, t + 1);
                } else if (N > n) {
                    // Interpolation reads t + 1, so t may be at most n - 2; a position on the last
                    // sample or beyond it gives zero.
                    if (t < 0 || t >= n - 1)
                        value = 0.0;
                    else if (f == 0.0f)
                        value = line[t];
                    else
                        value = (1.0 - f) * line[t] + f * static_cast<double>(line[t + 1]);
                } else {
                    value = line[m];
                }
                Out& target = output[outBase + m * outStrides[axis]];
                // Shorts are rounded by adding 0.5 and truncating, which lifts negative whole
                // numbers by one: -5 becomes -4.5, then -4.
                if constexpr (sizeof(Out) == sizeof(short))
                    target = static_cast<short>(static_cast<int>(value + 0.5));
                else
                    target = static_cast<float>(value);
            }
        }
    }
    return output;
}

std::vector<short> randomVolume(std::size_t count, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(-2000, 30000);
    std::vector<short> volume(count);
    for (short& v : volume) v = static_cast<short>(value(random));
    return volume;
}

}  // namespace

// Every kind of pass (smoothing with positions on and between samples and just before the start,
// width 0, interpolation, copy) along each axis gives exactly the one-line-at-a-time result.
TEST(Resize, EachPassMatchesTheOneLineAtATimeForm)
{
    struct Case {
        const char* name;
        int n;
        float d;
        int N;
        float D;
    };
    // The first three cases blur, the next two pass through the kernel at width 0. In the third
    // the half-extents are 10 and 11.55, so the positions run from -1.55 to 21.55 and overrun the
    // input's 0 to 20 at both ends.
    const Case cases[] = {
        {"halving, extent kept", 23, 1.0f, 12, 2.0f},
        {"to a third of the samples, extent kept", 23, 0.9f, 9, 0.9f * 22 / 8},
        {"coarser grid wider than the input", 21, 1.0f, 8, 3.3f},
        {"fewer samples at the same spacing", 17, 1.2f, 11, 1.2f},
        {"fewer samples at a finer spacing", 17, 1.2f, 11, 0.7f},
        {"upsampling", 9, 2.0f, 20, 0.85f},
        {"copy with a new spacing", 13, 1.0f, 13, 1.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The tested axis takes c.n while the other two have unequal sizes, so that swapped
        // strides show up.
        const int sizeX[3] = {c.n, 5, 4};
        const std::vector<short> alongX = randomVolume(static_cast<std::size_t>(c.n) * 5 * 4, 1);
        EXPECT_EQ(resizeX(alongX.data(), c.n, 5, 4, c.d, c.N, c.D),
                  (resizeAxisOneLineAtATime<short, float>(alongX, sizeX, 0, c.d, c.N, c.D)));

        const int sizeY[3] = {6, c.n, 3};
        const std::vector<short> shortsY = randomVolume(static_cast<std::size_t>(6) * c.n * 3, 2);
        // resizeX turns shorts into floats, resizeY keeps floats and resizeZ turns them back into
        // shorts, so each pass needs its own input type.
        const std::vector<float> alongY(shortsY.begin(), shortsY.end());
        EXPECT_EQ(resizeY(alongY.data(), 6, c.n, 3, c.d, c.N, c.D),
                  (resizeAxisOneLineAtATime<float, float>(alongY, sizeY, 1, c.d, c.N, c.D)));

        const int sizeZ[3] = {4, 7, c.n};
        const std::vector<short> shortsZ = randomVolume(static_cast<std::size_t>(4) * 7 * c.n, 3);
        std::vector<float> alongZ(shortsZ.begin(), shortsZ.end());
        for (float& v : alongZ) v *= 0.37f;  // fractions, so that the final rounding is exercised
        EXPECT_EQ(resizeZ(alongZ.data(), 4, 7, c.n, c.d, c.N, c.D),
                  (resizeAxisOneLineAtATime<float, short>(alongZ, sizeZ, 2, c.d, c.N, c.D)));
    }
}

TEST(Resize, UpsamplingInterpolatesAndLeavesTheLastPositionZero)
{
    // a, b, c at spacing 2 onto 5 samples at spacing 1: the last output falls on the last input sample.
    const std::vector<short> line = {10, 21, -7};
    EXPECT_EQ(resizeX(line.data(), 3, 1, 1, 2.0f, 5, 1.0f), (std::vector<float>{10.0f, 15.5f, 21.0f, 7.0f, 0.0f}));

    struct Case {
        const char* axis;
        dim from;
        dim to;
    };
    const Case cases[] = {
        {"x", {3, 1, 1, 1, 2.0f, 1.0f, 1.0f, 0.0f}, {5, 1, 1, 1, 1.0f, 1.0f, 1.0f, 0.0f}},
        {"y", {1, 3, 1, 1, 1.0f, 2.0f, 1.0f, 0.0f}, {1, 5, 1, 1, 1.0f, 1.0f, 1.0f, 0.0f}},
        {"z", {1, 1, 3, 1, 1.0f, 1.0f, 2.0f, 0.0f}, {1, 1, 5, 1, 1.0f, 1.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        // 15.5 and 7 stored as value + 0.5 truncated.
        EXPECT_EQ(resizeXYZ(line.data(), c.from, c.to), (std::vector<short>{10, 16, 21, 7, 0}));
    }
}

TEST(Resize, UnchangedSizesCopyWithNegativeValuesRaisedByOne)
{
    // Values go through + 0.5 and truncation even in a copy: -1 becomes -0.5 and then 0, and
    // 32767.5 drops back to 32767 without overflowing.
    const std::vector<short> volume = {-5, 5, 0, -1, 32767, -32768, 1, -2};
    const std::vector<short> expected = {-4, 5, 0, 0, 32767, -32767, 1, -1};
    // The spacings change but the counts do not: still a copy.
    EXPECT_EQ(resizeXYZ(volume.data(), 2, 2, 2, 1.0f, 1.0f, 1.0f, 2, 2, 2, 3.0f, 0.5f, 1.5f), expected);
}

TEST(Resize, LineShorterThanTheFullKernelGivesZero)
{
    // Halving 1 mm to 2 mm takes L = 4, a full kernel of 7 samples.
    const std::vector<short> six(6 * 2, 100);
    const std::vector<short> seven(7 * 2, 100);
    EXPECT_EQ(resizeXYZ(six.data(), 6, 2, 1, 1.0f, 1.0f, 1.0f, 3, 2, 1, 2.0f, 1.0f, 1.0f),
              std::vector<short>(3 * 2, 0));
    // Seven samples do reach the kernel, at positions 0, 2, 4 and 6; mirrored and repeated samples
    // at the ends keep the full weight on a constant line.
    for (short v : resizeXYZ(seven.data(), 7, 2, 1, 1.0f, 1.0f, 1.0f, 4, 2, 1, 2.0f, 1.0f, 1.0f)) EXPECT_EQ(v, 100);
}

TEST(Resize, NoSmoothingWhenTheSpacingDoesNotGrow)
{
    const std::vector<short> line = {0, 10, 20, 30, 40};
    // Same spacing: centred positions 1, 2, 3 fall on samples.
    EXPECT_EQ(resizeX(line.data(), 5, 1, 1, 1.0f, 3, 1.0f), (std::vector<float>{10.0f, 20.0f, 30.0f}));
    // Finer spacing: positions 1.5, 2, 2.5 are interpolated between unsmoothed samples.
    EXPECT_EQ(resizeX(line.data(), 5, 1, 1, 2.0f, 3, 1.0f), (std::vector<float>{15.0f, 20.0f, 25.0f}));
}

TEST(Resize, OutputHasTheRequestedSize)
{
    const std::vector<short> volume = randomVolume(11 * 9 * 7, 4);
    const dim from{11, 9, 7, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const dim to{5, 13, 7, 1, 2.5f, 0.66f, 1.0f, 0.0f};
    EXPECT_EQ(resizeXYZ(volume.data(), from, to).size(), 5u * 13u * 7u);
}

// A smooth off-centre blob taken to half resolution and back comes home: a grid centred wrongly,
// an axis mixed up or flipped moves it by about a voxel.
TEST(Resize, HalfResolutionAndBackKeepsASmoothBlobInPlace)
{
    const int nx = 40, ny = 48, nz = 36;
    // The grid's middle is 19.5, 23.5, 17.5, so a flipped axis would move the blob by 2.4, 0.8 or
    // 1.6 voxels.
    const double centre[3] = {18.3, 23.1, 16.7};
    const double sigma = 7.0;
    std::vector<short> volume(static_cast<std::size_t>(nx) * ny * nz);
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                const double r2 = (i - centre[0]) * (i - centre[0]) + (j - centre[1]) * (j - centre[1]) +
                                  (k - centre[2]) * (k - centre[2]);
                volume[(static_cast<std::size_t>(k) * ny + j) * nx + i] =
                    static_cast<short>(2000.0 * std::exp(-0.5 * r2 / (sigma * sigma)));
            }
    const int half[3] = {20, 24, 18};
    // The spacings keep the extent: 19 steps of 39/19 mm cover the same 39 mm as 39 steps of 1 mm,
    // and likewise for y and z.
    const std::vector<short> small = resizeXYZ(volume.data(), nx, ny, nz, 1.0f, 1.0f, 1.0f, half[0], half[1], half[2],
                                               39.0f / 19, 47.0f / 23, 35.0f / 17);
    const std::vector<short> back = resizeXYZ(small.data(), half[0], half[1], half[2], 39.0f / 19, 47.0f / 23,
                                              35.0f / 17, nx, ny, nz, 1.0f, 1.0f, 1.0f);

    // Centres of mass of the same interior window, before and after.
    double mass[2] = {0.0, 0.0}, moment[2][3] = {};
    int largestError = 0;
    // Four voxels are left out at each face, since upsampling gives zero from the last input
    // sample on, which would bias the centre of mass.
    for (int k = 4; k < nz - 4; k++)
        for (int j = 4; j < ny - 4; j++)
            for (int i = 4; i < nx - 4; i++) {
                const std::size_t v = (static_cast<std::size_t>(k) * ny + j) * nx + i;
                largestError = std::max(largestError, std::abs(back[v] - volume[v]));
                const double value[2] = {static_cast<double>(volume[v]), static_cast<double>(back[v])};
                for (int which = 0; which < 2; which++) {
                    mass[which] += value[which];
                    moment[which][0] += value[which] * i;
                    moment[which][1] += value[which] * j;
                    moment[which][2] += value[which] * k;
                }
            }
    // The anti-aliasing blur lowers the 2000 peak by about 6 %.
    EXPECT_LT(largestError, 200);
    for (int axis = 0; axis < 3; axis++) {
        SCOPED_TRACE(axis);
        EXPECT_NEAR(moment[1][axis] / mass[1], moment[0][axis] / mass[0], 0.05);
    }
}
