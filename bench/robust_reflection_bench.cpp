// The robust reflection correlation that the confidence judges a plane by, made once per volume after the
// plane search: its price beside the search itself (msp_bench's BM_ComputeTmspColin27).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "imageio/input_volume.h"
#include "landmarks/robust_reflection_correlation.h"
#include "linalg/matrix.h"
#include "msp/mid_sagittal_plane.h"

namespace {

// Colin27 as an int16 ANALYZE pair (code RAS), made once by the sample-head script, and its plane.
struct ColinWithPlane {
    InputVolume input;
    Matrix4 tmsp{};
};

const ColinWithPlane& colin()
{
    static const ColinWithPlane colin = [] {
        const std::string stem = (std::filesystem::temp_directory_path() / "tessaloid-bench-colin").string();
        if (!std::filesystem::exists(stem + ".hdr")) {
            const std::string command =
                "python3 '" + std::string(TESSALOID_SOURCE_DIR) + "/scripts/sample_heads.py' colin '" + stem + "'";
            if (std::system(command.c_str()) != 0) {
                std::abort();
            }
        }
        ColinWithPlane found{readInputVolume(stem, "RAS"), {}};
        computeTmsp("RAS", found.input.voxels.data(), found.input.grid, found.tmsp.data());
        return found;
    }();
    return colin;
}

void BM_RobustReflectionCorrelationColin27(benchmark::State& state)
{
    const ColinWithPlane& v = colin();
    for (auto _ : state) {
        benchmark::DoNotOptimize(robustReflectionCorrelation(v.input.voxels.data(), v.input.grid, v.tmsp));
    }
}
BENCHMARK(BM_RobustReflectionCorrelationColin27)->Unit(benchmark::kMillisecond);

}  // namespace
