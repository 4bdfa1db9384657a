#pragma once

#include "common/dim.h"
#include "linalg/affine.h"
#include "linalg/point3.h"

// A grid's voxel indices and its centred millimetres: the frame with its origin at the grid's centre
// voxel position ((n - 1)/2 along each axis) and its axes along the grid's, so that voxel (i, j, k) lies at
// (dx*(i - (nx-1)/2), dy*(j - (ny-1)/2), dz*(k - (nz-1)/2)). Every conversion between the two goes
// through here: in single precision for the estimation, resampling and image headers, whose matrices are
// float, and in double for what is worked out from the estimate (reports, world transforms, corrected
// landmarks, training frames), so that it adds no rounding of its own.

// Double precision, a point: continuous voxel indices -> centred mm of the grid, x = (i - (nx - 1)/2) * dx
// and likewise for j and k.
Point3 centredMmOfVoxel(const dim& grid, const Point3& voxel);

// Double precision, a point: centred mm of the grid -> continuous voxel indices, i = x/dx + (nx - 1)/2 and
// likewise for j and k.
Point3 voxelOfCentredMm(const dim& grid, const Point3& centredMm);

// Double precision, the matrix of centredMmOfVoxel, for composing with other maps (planes, world frames):
// voxel indices (i, j, k, 1) -> centred mm of the grid. Applied to a point it rounds as dx*i - (nx - 1)/2*dx,
// which may differ from centredMmOfVoxel in the last bit, so points go through the point functions.
Affine4 voxelToCentredMm(const dim& grid);

// Single precision: T (16 floats) maps voxel indices (i, j, k, 1) to centred millimetres.
void ijk2xyz(float* T, int nx, int ny, int nz, float dx, float dy, float dz);

// Single precision: T maps centred millimetres to continuous voxel indices. A zero voxel size prints
// "\nWarning: zero voxel dimensions encountered!\n\n" and leaves T untouched.
void xyz2ijk(float* T, int nx, int ny, int nz, float dx, float dy, float dz);
void xyz2ijk(float* T, dim grid);
