#pragma once

#include <vector>

#include "common/dim.h"

// Interpolation methods of resliceImage.
inline constexpr int interpolationTrilinear = 1;
inline constexpr int interpolationNearest = 2;

// Resamples a 16-bit volume onto another grid. T (16 floats) maps the output grid's centred
// millimetres to the input grid's centred millimetres; rows 0 to 2 are overwritten with T folded
// with the input grid's millimetre-to-index conversion. method 1 = trilinear, 2 = nearest neighbour;
// any other is a caller's programming error (Failure, exit 1). Allocation failure propagates as
// std::bad_alloc.
std::vector<short> resliceImage(const short* input, int nx, int ny, int nz, float dx, float dy, float dz, int nx2,
                                int ny2, int nz2, float dx2, float dy2, float dz2, float* T, int method);
std::vector<short> resliceImage(const short* input, const dim& from, const dim& to, float* T, int method);

// Trilinear value at the continuous voxel position (x, y, z); 0 outside. sliceSize = nx*ny.
short linearInterpolator(float x, float y, float z, const short* volume, int nx, int ny, int nz, int sliceSize);

// Value of the nearest voxel; 0 outside.
short nearestNeighbor(float x, float y, float z, const short* volume, int nx, int ny, int nz, int sliceSize);
