/*
 * Times resliceImage and resizeXYZ on one synthetic head-sized volume, built once and shared by
 * both benchmarks. The two throughput figures have different bases: reslicing counts output
 * voxels, resizing counts input voxels, so they cannot be compared directly.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "common/dim.h"
#include "linalg/matrix.h"
#include "resample/resize.h"
#include "resample/reslice.h"

namespace {

// A 256 x 256 x 180 head-sized volume of 1 mm voxels with smooth structure and some texture.
const dim headGrid{256, 256, 180, 1, 1.0f, 1.0f, 1.0f, 0.0f};

const std::vector<short>& headVolume()
{
    static const std::vector<short> volume = [] {
        std::vector<short> v(voxelCount(headGrid));
        std::size_t n = 0;
        for (int k = 0; k < headGrid.nz; k++)
            for (int j = 0; j < headGrid.ny; j++)
                for (int i = 0; i < headGrid.nx; i++, n++) {
                    // The factor 1.3 flattens the ball along k: it covers slices 14 to 166. Values
                    // peak below 1600, well within a short.
                    const double r = std::hypot(i - 128.0, j - 128.0, (k - 90.0) * 1.3);
                    v[n] = static_cast<short>(r < 100.0 ? 800.0 + 300.0 * std::sin(0.2 * i + 0.1 * j) + 3 * k : 0.0);
                }
        return v;
    }();
    return volume;
}

void resliceOntoSearchGrid(benchmark::State& state)
{
    const std::vector<short>& volume = headVolume();
    const dim searchGrid{192, 192, 11, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    const int method = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Matrix4 T{};
        // The oblique rotation and fractional shifts put sample points between voxels. Elements 3,
        // 7 and 11 are the translation column of the row-major matrix.
        rotate(T.data(), 0.1f, 0.3f, 1.0f, 0.2f);
        T[3] = 2.5f;
        T[7] = -4.0f;
        T[11] = 1.5f;
        benchmark::DoNotOptimize(resliceImage(volume.data(), headGrid, searchGrid, T.data(), method));
    }
    state.SetItemsProcessed(state.iterations() * voxelCount(searchGrid));
}
BENCHMARK(resliceOntoSearchGrid)->Arg(interpolationTrilinear)->Arg(interpolationNearest)->Unit(benchmark::kMillisecond);

// The fine working grid of the mid-sagittal search: 64 columns, every axis keeping its extent.
void resizeToSixtyFourColumns(benchmark::State& state)
{
    const std::vector<short>& volume = headVolume();
    dim fine{64, 0, 0, 1, (headGrid.nx - 1) * headGrid.dx / 63, 0.0f, 0.0f, 0.0f};
    // Adding 1.5 rounds the interval count and adds one for the end voxel. Here dx is 255 / 63 =
    // 4.048, so the 179 mm along z give 44.2 + 1.5, cut to 45 slices; dz then becomes 179 / 44 =
    // 4.068 to keep the extent exact.
    fine.ny = static_cast<int>((headGrid.ny - 1) * headGrid.dy / fine.dx + 1.5);
    fine.nz = static_cast<int>((headGrid.nz - 1) * headGrid.dz / fine.dx + 1.5);
    fine.dy = fine.ny == 1 ? headGrid.dy : (headGrid.ny - 1) * headGrid.dy / (fine.ny - 1);
    fine.dz = fine.nz == 1 ? headGrid.dz : (headGrid.nz - 1) * headGrid.dz / (fine.nz - 1);
    for (auto _ : state) benchmark::DoNotOptimize(resizeXYZ(volume.data(), headGrid, fine));
    state.SetItemsProcessed(state.iterations() * voxelCount(headGrid));
}
BENCHMARK(resizeToSixtyFourColumns)->Unit(benchmark::kMillisecond);

}  // namespace
