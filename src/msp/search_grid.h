#pragma once

#include "common/dim.h"

// The grid on which the plane is searched: `columns` samples along the first axis, near-cubic
// voxels, every axis keeping its extent (n - 1)*spacing so that the grid shares the volume's centred
// millimetres. An axis shorter than half a voxel gets one sample and keeps its spacing. nt, dt are 0.
dim planeSearchGrid(const dim& volume, int columns);
