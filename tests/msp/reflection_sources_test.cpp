/*
 * Holds the gathered-sources form of the reflection correlation to a plain reference that visits
 * every voxel. A speckled volume is gathered once, then each plane is evaluated by the reference,
 * from the gathered sources and straight from the volume, and all three must agree exactly. A
 * second test pins down the layout of the gathered data. Because equality is bitwise, the
 * reference's grouping and order of float operations are part of what is tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "msp/plane_search.h"
#include "msp/reflection_sources.h"
#include "resample/reslice.h"

namespace {

// The measure as a plain walk over every voxel, testing each one: what the gathered sources and the
// bisection of each row's run must reproduce bit for bit.
float everyVoxelCorrelation(const std::vector<short>& volume, const dim& g, float alpha, float beta, float gamma,
                            float d)
{
    float Sf = 0.0f, Sff = 0.0f, Sg = 0.0f, Sgg = 0.0f, Sfg = 0.0f;
    int N = 0;
    const float xc = (g.nx - 1) * 0.5f, yc = (g.ny - 1) * 0.5f, zc = (g.nz - 1) * 0.5f;
    const float alphaDx = alpha * g.dx, betaDy = beta * g.dy, gammaDz = gamma * g.dz;
    const short* voxel = volume.data();
    for (int k = 0; k < g.nz; k++) {
        const float sz = (k - zc) * gammaDz;
        for (int j = 0; j < g.ny; j++) {
            const float sy = (j - yc) * betaDy;
            // The voxel pointer advances in the loop header, so the continue statements below
            // cannot put it out of step with i, j and k.
            for (int i = 0; i < g.nx; i++, voxel++) {
                const int f = *voxel;
                if (f == 0) continue;
                // Float addition is not associative: grouping these terms differently can change
                // the last bit of s, and with it the s > d decision or the mirror position.
                const float s = ((i - xc) * alphaDx + sy) + sz;
                // Written as a negation so that a NaN s or d also rejects the voxel; a plane with
                // d = NaN therefore ends with N = 0 and returns 0.
                if (!(s > d)) continue;
                // Moving by t2 along a unit normal takes s to 2d - s: with s = 3 and d = 1, t2 =
                // -4 and the mirror lies at -1. Dividing by the spacings below turns millimetres
                // into index steps.
                const float t2 = 2.0f * (d - s);
                const int v = linearInterpolator(i + alpha * t2 / g.dx, j + beta * t2 / g.dy, k + gamma * t2 / g.dz,
                                                 volume.data(), g.nx, g.ny, g.nz, g.nx * g.ny);
                // A zero mirror drops the whole pair, so f must not be added to its sums before
                // this test.
                if (v == 0) continue;
                Sfg += static_cast<float>(f * v);
                Sgg += static_cast<float>(v * v);
                Sg += static_cast<float>(v);
                Sff += static_cast<float>(f * f);
                Sf += static_cast<float>(f);
                N++;
            }
        }
    }
    if (N == 0) return 0.0f;
    const float count = static_cast<float>(N);
    const float Q = (Sff - Sf * Sf / count) * (Sgg - Sg * Sg / count);
    // Also catches a NaN Q, besides the zero variance of constant sources or mirrors.
    if (!(Q > 0.0f)) return 0.0f;
    return (Sfg - Sf * Sg / count) / std::sqrt(Q);
}

// Speckled intensities with holes of zero, so that rows hold several runs of non-zero voxels.
std::vector<short> speckledVolume(const dim& g)
{
    std::vector<short> volume(voxelCount(g));
    std::uint32_t seed = 12345u;
    for (short& voxel : volume) {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a generator modulo 2^32 repeat with short periods, so they are dropped.
        const std::uint32_t draw = seed >> 8;
        // Multiples of 1500 are multiples of 5 too, so the second branch yields 1 to 1499 and the
        // holes come from the first alone.
        voxel = draw % 5 == 0 ? 0 : static_cast<short>(draw % 1500);
    }
    return volume;
}

}  // namespace

TEST(ReflectionSources, SameValueAsTestingEveryVoxel)
{
    const dim grid{23, 17, 19, 1, 1.5f, 0.9f, 1.2f, 0.0f};
    const std::vector<short> volume = speckledVolume(grid);
    const ReflectionSources sources = gatherReflectionSources(volume.data(), grid);
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float alpha, beta, gamma, d;
    };
    // Normals of either sign along every axis (alpha decides the direction of each row's run), planes
    // through the middle and near the edges, a zero alpha, and infinite and NaN planes.
    const std::vector<Row> rows = {
        {0.0f, 0.0f, 1.0f, 0.5f},          {0.0f, 0.0f, -1.0f, 0.5f},
        {0.3f, 0.1f, 0.9486833f, 1.0f},    {-0.3f, 0.1f, 0.9486833f, 1.0f},
        {0.6f, -0.48f, 0.64f, 3.0f},       {-0.6f, -0.48f, -0.64f, 0.2f},
        {1.0f, 0.0f, 0.0f, 2.0f},          {-1.0f, 0.0f, 0.0f, 2.0f},
        {0.8f, 0.6f, 0.0f, 12.0f},         {-0.0f, 1.0f, 0.0f, 0.0f},
        {0.2f, 0.2f, 0.9591663f, -4.0f},   {inf, 0.0f, 0.0f, 1.0f},
        {-inf, 1.0f, 0.0f, 1.0f},          {0.5f, 0.5f, 0.7071068f, std::nanf("")},
        {std::nanf(""), 0.0f, 1.0f, 1.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.alpha << " " << row.beta << " " << row.gamma << " " << row.d);
        const float expected = everyVoxelCorrelation(volume, grid, row.alpha, row.beta, row.gamma, row.d);
        const float found = reflection_cross_correlation(sources, row.alpha, row.beta, row.gamma, row.d);
        // NaN compares unequal to itself, so EXPECT_EQ would fail even when both results are NaN.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(found));
        } else {
            EXPECT_EQ(found, expected);
        }
        EXPECT_EQ(reflection_cross_correlation(volume.data(), grid, row.alpha, row.beta, row.gamma, row.d), found);
    }
}

TEST(ReflectionSources, GathersOnlyNonZeroVoxelsInMemoryOrder)
{
    const dim grid{4, 2, 2, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    // Row j = 1 of slice 0 is empty and gets no entry, leaving three rows out of four.
    const std::vector<short> volume = {0, 5, 0, 7, 0, 0, 0, 0, -3, 0, 0, 0, 0, 0, 2, 0};
    const ReflectionSources sources = gatherReflectionSources(volume.data(), grid);
    EXPECT_EQ(sources.columns, (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(sources.values, (std::vector<short>{5, 7, -3, 2}));
    ASSERT_EQ(sources.rows.size(), 3u);
    EXPECT_EQ(sources.rows[0].j, 0);
    EXPECT_EQ(sources.rows[0].k, 0);
    EXPECT_EQ(sources.rows[1].k, 1);
    EXPECT_EQ(sources.rows[2].j, 1);
    // The range first to last indexes columns and values and excludes last: this row holds just
    // entry 3, the voxel of value 2 in column 2.
    EXPECT_EQ(sources.rows[2].first, 3);
    EXPECT_EQ(sources.rows[2].last, 4);
}
