#pragma once

#include <vector>

#include "common/dim.h"

// The non-zero voxels of a volume in memory order, gathered once for the hundreds of correlations of
// one plane search: zero voxels are never sources, so visiting only these gives the same sums in the
// same order. The volume itself stays with the caller and must outlive this record.
struct ReflectionSources {
    struct Row {
        int j = 0;  // row and slice of the run
        int k = 0;
        int first = 0;  // its voxels are first ... last - 1 of columns and values
        int last = 0;
    };
    const short* volume = nullptr;  // the volume gathered, read for the mirror values
    dim geometry{};                 // its grid (voxel counts and spacing in mm)
    std::vector<Row> rows;          // rows holding at least one non-zero voxel, in memory order
    std::vector<int> columns;       // i of each non-zero voxel
    std::vector<short> values;      // its intensity
};

ReflectionSources gatherReflectionSources(const short* volume, const dim& geometry);

// reflection_cross_correlation over gathered sources: the same value, bit for bit.
float reflection_cross_correlation(const ReflectionSources& sources, float alpha, float beta, float gamma, float d);

// reflection_cross_correlation2 over gathered sources: the same value, bit for bit.
float reflection_cross_correlation2(const ReflectionSources& sources, float a, float b, float c);
