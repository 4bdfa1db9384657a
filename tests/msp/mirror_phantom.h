#pragma once

#include <vector>

#include "common/dim.h"

// A small PIL volume whose non-zero voxels are mirror images of one another about the slice plane
// z = z0 (centred mm; z0 a whole multiple of half the slice spacing): voxel (i, j, k) and (i, j, k')
// with k + k' = 2*(z0/dz + (nz-1)/2) hold the same value. The values vary irregularly from voxel to
// voxel, so no other plane matches as well; the last column and row stay 0 (trilinear sampling never
// reads them at whole positions), and every mirror image lies inside the grid.
std::vector<short> mirrorPhantom(const dim& grid, float z0);

// A 12 x 12 x 16 grid of 1 x 1.5 x 1 mm voxels with nt = 1.
dim phantomGrid();
