#pragma once

#include <vector>

// nx x ny x nz volume with voxel (i, j, k) = 100*k + 10*j + i + 1: every voxel of a small volume
// tells which one it is.
std::vector<short> numberedVolume(int nx, int ny, int nz);
