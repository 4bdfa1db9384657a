/*
 * Times the mid-sagittal plane search on a real head, both as a whole and stage by stage. The
 * first benchmark to run triggers the lazy preparation in colin(): the sample head is generated if
 * its header is absent, read, reordered to PIL, clamped and resized onto a coarse and a fine grid.
 * The benchmarks then share those read-only volumes, so none of the preparation falls inside a
 * timed loop. Start vectors for the simplex passes are likewise computed before timing begins.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "imageio/input_volume.h"
#include "imageio/orientation.h"
#include "linalg/matrix.h"
#include "msp/mid_sagittal_plane.h"
#include "msp/plane_search.h"
#include "msp/search_grid.h"
#include "resample/histogram.h"
#include "resample/resize.h"

namespace {

// Colin27 as an int16 ANALYZE pair (code RAS), made once by the sample-head script.
const std::string& colinStem()
{
    // The pair stays in the temporary directory, so later runs find the header and skip the Python
    // script.
    static const std::string stem = [] {
        const std::string path = (std::filesystem::temp_directory_path() / "tessaloid-bench-colin").string();
        if (!std::filesystem::exists(path + ".hdr")) {
            const std::string command =
                "python3 '" + std::string(TESSALOID_SOURCE_DIR) + "/scripts/sample_heads.py' colin '" + path + "'";
            // Without the head there is nothing to time, so a failing script ends the whole
            // process.
            if (std::system(command.c_str()) != 0) {
                std::abort();
            }
        }
        return path;
    }();
    return stem;
}

struct ColinVolumes {
    dim geometry;
    std::vector<short> volume;
    dim coarse, fine;
    std::vector<short> coarseCopy, fineCopy;  // clamped PIL copies on the two search grids
};

// Builds the volumes on the first call and hands out the same object afterwards.
const ColinVolumes& colin()
{
    static const ColinVolumes volumes = [] {
        ColinVolumes v;
        InputVolume input = readInputVolume(colinStem(), "RAS");
        v.geometry = input.grid;
        v.volume = std::move(input.voxels);
        Matrix4 P{};
        PILtransform("RAS", P.data());
        dim pil;
        const std::vector<short> reordered =
            reorientVolume(v.volume.data(), v.geometry.nx, v.geometry.ny, v.geometry.nz, v.geometry.dx, v.geometry.dy,
                           v.geometry.dz, P.data(), pil.nx, pil.ny, pil.nz, pil.dx, pil.dy, pil.dz);
        int low, high;
        setLowHigh(reordered.data(), static_cast<int>(reordered.size()), low, high);
        std::vector<short> clamped(reordered.size());
        for (std::size_t n = 0; n < reordered.size(); n++) {
            // Both bounds are exclusive, and a voxel at or beyond either becomes 0 instead of
            // being pinned to the limit.
            clamped[n] = (low < reordered[n] && reordered[n] < high) ? reordered[n] : 0;
        }
        // 32 and 64 set the sizes of the coarse and fine grids; both copies are resized directly
        // from the clamped volume, not one from the other.
        v.coarse = planeSearchGrid(pil, 32);
        v.fine = planeSearchGrid(pil, 64);
        v.coarseCopy = resizeXYZ(clamped.data(), pil, v.coarse);
        v.fineCopy = resizeXYZ(clamped.data(), pil, v.fine);
        return v;
    }();
    return volumes;
}

// The whole transform, from the stored volume to Tmsp.
void BM_ComputeTmspColin27(benchmark::State& state)
{
    const ColinVolumes& v = colin();
    Matrix4 Tmsp{};
    for (auto _ : state) {
        computeTmsp("RAS", v.volume.data(), v.geometry, Tmsp.data());
        benchmark::DoNotOptimize(Tmsp);
    }
}
BENCHMARK(BM_ComputeTmspColin27)->Unit(benchmark::kMillisecond);

// Its parts: the 410-direction fan on the coarse copy, and the two simplex passes.
void BM_DirectionFanColin27(benchmark::State& state)
{
    const ColinVolumes& v = colin();
    float a, b, c;
    for (auto _ : state) {
        benchmark::DoNotOptimize(searchDirectionFan(v.coarseCopy.data(), v.coarse, a, b, c));
    }
}
BENCHMARK(BM_DirectionFanColin27)->Unit(benchmark::kMillisecond);

// The fan supplies the start once, untimed; fresh copies in the loop make every iteration solve
// the same problem.
void BM_CoarseSimplexColin27(benchmark::State& state)
{
    const ColinVolumes& v = colin();
    float a0, b0, c0;
    searchDirectionFan(v.coarseCopy.data(), v.coarse, a0, b0, c0);
    for (auto _ : state) {
        float a = a0, b = b0, c = c0;
        benchmark::DoNotOptimize(optimizeNormalVector(v.coarseCopy.data(), v.coarse, a, b, c));
    }
}
BENCHMARK(BM_CoarseSimplexColin27)->Unit(benchmark::kMillisecond);

// The start comes from the coarse copy while the timed pass runs on the fine one, so only the fine
// pass is measured.
void BM_FineSimplexColin27(benchmark::State& state)
{
    const ColinVolumes& v = colin();
    float a0, b0, c0;
    findInitialNormalVector(v.coarseCopy.data(), v.coarse, a0, b0, c0);
    for (auto _ : state) {
        float a = a0, b = b0, c = c0;
        benchmark::DoNotOptimize(optimizeNormalVector(v.fineCopy.data(), v.fine, a, b, c));
    }
}
BENCHMARK(BM_FineSimplexColin27)->Unit(benchmark::kMillisecond);

}  // namespace
