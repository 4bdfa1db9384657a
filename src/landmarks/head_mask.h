#pragma once

#include <optional>
#include <vector>

#include "common/dim.h"

// Head mask (1 above the Otsu threshold, else 0) of n voxels; nothing for a histogram without mass.
std::optional<std::vector<short>> thresholdImageOtsu(const short* image, int n, int& count);

// Clears, in place, every mask voxel outside the cylinder of the radius about centre (x, y in mm)
// and returns the disc (nx*ny bytes of the grid, 1 strictly inside).
std::vector<unsigned char> expandMask(short* mask, const dim& grid, const float* centre, double radius);
