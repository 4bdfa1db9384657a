// Speed of the landmark detectors on grids of a realistic size. Each detector runs five times per
// volume (one RP search, two PC and two AC searches), model reading included.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "landmarks/detectors.h"
#include "landmarks/head_mask.h"
#include "landmarks/model_file.h"
#include "landmarks/search_regions.h"
#include "landmarks/template_shape.h"

namespace {

// HR grid 255 x 255 x 15 of 1 mm, LR grid 128 x 128; RP radius 12 on one slice, AC and PC radius 4 on
// three slices; 20 training volumes at 9 rotation steps.
model_file_hdr benchHeader()
{
    model_file_hdr header;
    header.nxHR = 255;
    header.nzHR = 15;
    header.dxHR = 1.0f;
    header.nxLR = 128;
    header.ntrain = 20;
    header.nrot = 9;
    header.RPradius = 12;
    header.RPheight = 1;
    header.RPsize = templateShapeSize(12, 1);
    header.ACradius = 4;
    header.ACheight = 3;
    header.ACsize = templateShapeSize(4, 3);
    header.PCradius = 4;
    header.PCheight = 3;
    header.PCsize = templateShapeSize(4, 3);
    return header;
}

std::vector<float> pseudoRandomValues(std::size_t count, std::uint32_t seed)
{
    std::vector<float> values(count);
    for (float& value : values) {
        seed = seed * 1664525u + 1013904223u;
        value = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    }
    return values;
}

std::vector<short> pseudoRandomVolume(const dim& grid, std::uint32_t seed)
{
    std::vector<short> volume(voxelCount(grid));
    for (short& voxel : volume) {
        seed = seed * 1664525u + 1013904223u;
        voxel = static_cast<short>((seed >> 8) % 2000);
    }
    return volume;
}

std::string benchModel()
{
    const model_file_hdr header = benchHeader();
    const std::size_t patterns = static_cast<std::size_t>(header.ntrain) * static_cast<std::size_t>(header.nrot);
    const std::string path = (std::filesystem::temp_directory_path() / "tessaloid_detectors_bench.mdl").string();
    writeModelFile(
        path, header,
        ModelPatterns{pseudoRandomValues(patterns * header.RPsize, 1), pseudoRandomValues(patterns * header.ACsize, 2),
                      pseudoRandomValues(patterns * header.PCsize, 3)},
        model_file_tail{});
    return path;
}

void detectRPOnTheLRGrid(benchmark::State& state)
{
    const std::string path = benchModel();
    const model_file_hdr header = benchHeader();
    const dim grid = lrGrid(header);
    const std::vector<short> volume = pseudoRandomVolume(grid, 4);
    // The mask cut to a 50 mm cylinder about the centre, as the pipeline hands it over.
    std::vector<short> mask(voxelCount(grid), 1);
    const float centre[2] = {0.0f, 0.0f};
    expandMask(mask.data(), grid, centre, 50.0);
    const TemplateOffsets offsets = defineTemplate(header.RPradius, header.RPheight);
    const LandmarkModel model = readLandmarkModel(path);
    for (auto _ : state) {
        std::vector<RpCandidate> candidates =
            detectRP(2, model, volume.data(), mask.data(), offsets.di.data(), offsets.dj.data(), offsets.dk.data());
        benchmark::DoNotOptimize(candidates.data());
    }
}
BENCHMARK(detectRPOnTheLRGrid)->Unit(benchmark::kMillisecond);

void detectPCInItsRegion(benchmark::State& state)
{
    const std::string path = benchModel();
    const model_file_hdr header = benchHeader();
    const dim grid = hrGrid(header);
    const std::vector<short> volume = pseudoRandomVolume(grid, 5);
    const float RP[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float offset[2] = {10.0f, -5.0f};
    const std::vector<unsigned char> region = definePCregion(grid, RP, offset, 15.0);
    const TemplateOffsets offsets = defineTemplate(header.PCradius, header.PCheight);
    const LandmarkModel model = readLandmarkModel(path);
    float PC[4];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            detectPC(PC, model, volume.data(), region.data(), offsets.di.data(), offsets.dj.data(), offsets.dk.data()));
    }
}
BENCHMARK(detectPCInItsRegion)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The AC search with the default model's shape: 13 rotation steps, radius 9 and height 11 (2783
// offsets), a 15 mm cylinder on seven slices of the 256 x 256 x 21 HR grid; the model is read once,
// before.
void detectACWithTheDefaultModelShape(benchmark::State& state)
{
    model_file_hdr header = benchHeader();
    header.nxHR = 256;
    header.nzHR = 21;
    header.ntrain = 6;
    header.nrot = 13;
    header.ACradius = 9;
    header.ACheight = 11;
    header.ACsize = templateShapeSize(9, 11);
    const std::size_t patterns = static_cast<std::size_t>(header.ntrain) * static_cast<std::size_t>(header.nrot);
    const std::string path =
        (std::filesystem::temp_directory_path() / "tessaloid_detectors_default_shape_bench.mdl").string();
    writeModelFile(
        path, header,
        ModelPatterns{pseudoRandomValues(patterns * header.RPsize, 1), pseudoRandomValues(patterns * header.ACsize, 2),
                      pseudoRandomValues(patterns * header.PCsize, 3)},
        model_file_tail{});
    const dim grid = hrGrid(header);
    const std::vector<short> volume = pseudoRandomVolume(grid, 6);
    const float RP[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const float PC[4] = {12.0f, 0.0f, 0.0f, 1.0f};
    const std::vector<unsigned char> region = defineACregion(grid, RP, PC, -14.0f, 0.0f, 15.0);
    const TemplateOffsets offsets = defineTemplate(header.ACradius, header.ACheight);
    const LandmarkModel model = readLandmarkModel(path);
    float AC[4];
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            detectAC(AC, model, volume.data(), region.data(), offsets.di.data(), offsets.dj.data(), offsets.dk.data()));
    }
}
BENCHMARK(detectACWithTheDefaultModelShape)->Unit(benchmark::kMillisecond);

}  // namespace
