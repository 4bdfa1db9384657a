#pragma once

#include "landmarks/model_file.h"

// Where between voxels a score peaks: the vertex of the parabola through the scores one voxel below,
// at and one voxel above the best voxel along one axis, as an offset in voxels from the best voxel.
// The offset is held to half a voxel either way (the next voxel's own parabola covers beyond that), and
// is 0 when the three scores do not bend downwards (flat, straight or a dip), since then there is no
// peak between them.
double parabolaPeakOffset(double below, double at, double above);

// Takes a detected AC or PC (x, y, z, 1 in centred mm of the HR grid, on a voxel centre) onto the
// plane found by the symmetry search, the grid's middle slice (z = 0), and moves it within that plane
// to the peak of its template score: along i and along j, the parabola vertex through the scores of
// the voxel and its two neighbours there. The detectors keep their voxel-exact results; this runs
// after them.
void refineOnPlane(float* point, const LandmarkModel& model, Landmark landmark, const short* hrVolume);
