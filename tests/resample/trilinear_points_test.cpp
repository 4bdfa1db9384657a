#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "../support/each_simd_target.h"
#include "resample/interpolators.h"
#include "resample/trilinear_points.h"

namespace {

struct Points {
    std::vector<float> x, y, z;
};

// Points all over and just around the grid, and every edge case of the bounds tests and the clamp on
// each axis, in an order that puts them in every lane of a vector.
Points probePoints(int nx, int ny, int nz, unsigned seed)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const auto below = [inf](float value) { return std::nextafter(value, -inf); };
    const auto edges = [&](int n) {
        const float last = static_cast<float>(n - 1);
        return std::vector<float>{-1.0f,    below(-1.0f) + 1e-7f, -0.999f,      -0.0f, 0.0f,     0.5f,
                                  below(last), last,            last + 0.25f, below(static_cast<float>(n)),
                                  static_cast<float>(n), nan,   inf,          -inf,  3e9f,     -2147483648.0f};
    };
    Points points;
    const std::vector<float> ex = edges(nx), ey = edges(ny), ez = edges(nz);
    // Each edge value on each axis with the other two well inside.
    for (float value : ex) {
        points.x.push_back(value), points.y.push_back(0.5f), points.z.push_back(0.25f);
    }
    for (float value : ey) {
        points.x.push_back(0.5f), points.y.push_back(value), points.z.push_back(0.25f);
    }
    for (float value : ez) {
        points.x.push_back(0.5f), points.y.push_back(0.5f), points.z.push_back(value);
    }
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> ux(-1.5f, nx + 0.5f), uy(-1.5f, ny + 0.5f), uz(-1.5f, nz + 0.5f);
    for (int n = 0; n < 997; n++) {  // a prime count leaves a remainder after every vector width
        points.x.push_back(ux(random)), points.y.push_back(uy(random)), points.z.push_back(uz(random));
    }
    return points;
}

}  // namespace

// Every point against sampleTrilinear on grids whose buffers are exactly their voxels, so that a read
// past either end shows under the address sanitizer: the corner voxels, the last slice (sampled
// bilinearly), single-slice grids and grids of a single row or column (sampled one point at a time).
TEST(SampleTrilinearPoints, EveryInstructionSetGivesSampleTrilinearBitForBit)
{
    struct Grid {
        int nx, ny, nz;
    };
    const Grid grids[] = {{2, 2, 1}, {2, 2, 2}, {5, 4, 3}, {7, 3, 1}, {17, 9, 6}, {1, 5, 3}, {6, 1, 2}};
    for (const Grid& grid : grids) {
        SCOPED_TRACE(testing::Message() << grid.nx << " x " << grid.ny << " x " << grid.nz);
        std::mt19937 random(static_cast<unsigned>(grid.nx * 100 + grid.ny * 10 + grid.nz));
        std::uniform_int_distribution<int> intensity(-32768, 32767);
        std::vector<short> volume(static_cast<std::size_t>(grid.nx * grid.ny * grid.nz));
        for (short& voxel : volume) {
            voxel = static_cast<short>(intensity(random));
        }
        const Points points = probePoints(grid.nx, grid.ny, grid.nz, 7);
        const int count = static_cast<int>(points.x.size());
        std::vector<short> expected(points.x.size());
        for (int n = 0; n < count; n++) {
            expected[n] = sampleTrilinear(points.x[n], points.y[n], points.z[n], volume.data(), grid.nx, grid.ny,
                                          grid.nz, grid.nx * grid.ny);
        }
        forEachSimdTarget([&] {
            std::vector<short> sampled(points.x.size(), -1);
            sampleTrilinearPoints(points.x.data(), points.y.data(), points.z.data(), count, volume.data(), grid.nx,
                                  grid.ny, grid.nz, sampled.data());
            for (int n = 0; n < count; n++) {
                ASSERT_EQ(sampled[n], expected[n]) << "point " << points.x[n] << ", " << points.y[n] << ", "
                                                   << points.z[n];
            }
        });
    }
}
