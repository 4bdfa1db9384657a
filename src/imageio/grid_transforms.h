#pragma once

#include "common/dim.h"

// Centred millimetre coordinates of a grid: voxel (i, j, k) lies at
// (dx*(i - (nx-1)/2), dy*(j - (ny-1)/2), dz*(k - (nz-1)/2)).

// T (16 floats) maps voxel indices (i, j, k, 1) to centred millimetres.
void ijk2xyz(float* T, int nx, int ny, int nz, float dx, float dy, float dz);

// T maps centred millimetres to continuous voxel indices. A zero voxel size prints
// "\nWarning: zero voxel dimensions encountered!\n\n" and leaves T untouched.
void xyz2ijk(float* T, int nx, int ny, int nz, float dx, float dy, float dz);
void xyz2ijk(float* T, dim grid);
