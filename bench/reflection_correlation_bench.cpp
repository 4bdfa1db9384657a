// One evaluation of the reflection cross-correlation, the kernel that the fan search (410 evaluations) and
// both simplex passes repeat: msp_bench times those passes, this the price of each evaluation within them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "common/dim.h"
#include "msp/plane_search.h"
#include "msp/reflection_sources.h"
#include "msp/search_grid.h"

namespace {

// A head-sized PIL volume (x posterior, y inferior, z left) of 1 mm voxels, 217 x 181 x 181.
const dim pilHead{217, 181, 181, 1, 1.0f, 1.0f, 1.0f, 0.0f};

// A textured ellipsoid, nearly mirror-symmetric about z = 0, sampled straight onto a search grid.
std::vector<short> headOnGrid(const dim& grid)
{
    std::vector<short> volume(voxelCount(grid));
    std::size_t n = 0;
    for (int k = 0; k < grid.nz; k++)
        for (int j = 0; j < grid.ny; j++)
            for (int i = 0; i < grid.nx; i++, n++) {
                const double x = (i - (grid.nx - 1) / 2.0) * grid.dx;
                const double y = (j - (grid.ny - 1) / 2.0) * grid.dy;
                const double z = (k - (grid.nz - 1) / 2.0) * grid.dz + 1.5;
                const double radius = std::hypot(x / 95.0, y / 80.0, z / 70.0);
                const double texture = std::sin(0.21 * x) * std::cos(0.17 * y) * std::cos(0.09 * z) + 0.02 * z;
                volume[n] = static_cast<short>(radius < 1.0 ? 800.0 + 300.0 * texture : 0.0);
            }
    return volume;
}

void reflectionCorrelation(benchmark::State& state)
{
    const dim grid = planeSearchGrid(pilHead, static_cast<int>(state.range(0)));
    const std::vector<short> volume = headOnGrid(grid);
    // A plane tilted by a few degrees, so that the mirror points fall between voxels as they do in a search.
    const float a = 0.0008f, b = -0.0011f, c = 0.016f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reflection_cross_correlation2(volume.data(), grid, a, b, c));
    }
    state.SetItemsProcessed(state.iterations() * voxelCount(grid));
    state.SetLabel(std::to_string(grid.nx) + " x " + std::to_string(grid.ny) + " x " + std::to_string(grid.nz));
}
BENCHMARK(reflectionCorrelation)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// The same evaluation as the searches make it: over the non-zero voxels gathered once per volume.
void reflectionCorrelationOverGatheredSources(benchmark::State& state)
{
    const dim grid = planeSearchGrid(pilHead, static_cast<int>(state.range(0)));
    const std::vector<short> volume = headOnGrid(grid);
    const ReflectionSources sources = gatherReflectionSources(volume.data(), grid);
    const float a = 0.0008f, b = -0.0011f, c = 0.016f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(reflection_cross_correlation2(sources, a, b, c));
    }
    state.SetItemsProcessed(state.iterations() * voxelCount(grid));
    state.SetLabel(std::to_string(grid.nx) + " x " + std::to_string(grid.ny) + " x " + std::to_string(grid.nz));
}
BENCHMARK(reflectionCorrelationOverGatheredSources)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

}  // namespace
