#pragma once

#include "common/dim.h"

// Intensity-weighted centroid of a volume in centred millimetres.
void compute_cm(const short* volume, int nx, int ny, int nz, float dx, float dy, float dz, float& cx, float& cy,
                float& cz);

// Pearson correlation of source intensities (strictly beyond the plane n.p = d, n of unit length)
// with their trilinear mirror values; 0 when undefined or drawn from fewer pairs than 5 % of the
// volume's non-zero voxels.
float reflection_cross_correlation(const short* volume, const dim& geometry, float alpha, float beta, float gamma,
                                   float d);

// The plane vector of the fan direction, through the centroid, with the highest positive correlation
// (the pole through the centroid when none is positive); returns that correlation, or 0. Throws
// Failure (exit 1) when the intensities sum to 0.
float searchDirectionFan(const short* volume, const dim& geometry, float& a, float& b, float& c);

// First estimate of the plane vector from the 410-direction fan through the centroid, refined by
// the simplex search on the same volume.
void findInitialNormalVector(const short* volume, const dim& geometry, float& a, float& b, float& c);

// Refines the plane vector (a, b, c) in place by downhill simplex; returns the correlation there. A
// plane that the search presses against the centre of its shifted copy is refined again from the other
// side, and the more symmetric of the two kept.
float optimizeNormalVector(const short* volume, const dim& geometry, float& a, float& b, float& c);

// reflection_cross_correlation of the plane a*x + b*y + c*z = 1.
float reflection_cross_correlation2(const short* volume, const dim& geometry, float a, float b, float c);
