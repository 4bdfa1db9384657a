#pragma once

#include <vector>

#include "common/dim.h"
#include "linalg/matrix.h"

// How alike a head is to its mirror image about a plane, judged so that what leaves right results'
// halves unlike (a bias field, a lesion on one side, a field of view that cuts one side, coarse voxels)
// lowers it little while a plane off the midline lowers it much. The volume is resampled onto a grid of
// 2 mm voxels in the plane's frame; each voxel is divided by a copy of the grid smoothed over about
// 10 mm, so that slow changes of intensity and contrast drop out; of the voxel pairs mirrored about the
// plane whose both ends lie in the head (a threshold, closed and its holes filled), each end is taken
// as a z-score of its side, the fifth of the pairs that differ most is left out, and the rest give a
// Pearson correlation. `tmsp` maps the volume's centred mm to mm with the plane as z = 0
// (VolumeEstimate::tmspFound). Returns 0 when the head holds too few pairs to judge. Halves that have
// nothing to do with each other give about 0.5, not 0: leaving out the pairs that differ most leaves
// the rest alike.
double robustReflectionCorrelation(const short* volume, const dim& geometry, const Matrix4& tmsp);

// The same on a grid already in the plane's frame, its middle slice (nz odd) on the plane: voxel
// (i, j, k) mirrors (i, j, nz - 1 - k). Spacing in mm as in `grid`.
double robustReflectionCorrelationOnGrid(const std::vector<short>& image, const dim& grid);
