#pragma once

#include <string>
#include <vector>

#include "common/dim.h"

// Tmsp (16 floats): the rigid transformation from the volume's centred millimetres into PIL space
// with the mid-sagittal plane as z = 0 and the plane's point nearest the grid centre at the origin.
// Returns the reflection cross-correlation of the volume about that plane (how symmetric the head is
// about it). Throws Failure (exit 1) when the volume holds no head to find a plane in.
float computeTmsp(const std::string& orientationCode, const short* volume, const dim& geometry, float* Tmsp);

// Plane vector (a, b, c) of the mid-sagittal plane a*x + b*y + c*z = 1, in centred millimetres of a
// PIL-oriented volume; returns the reflection cross-correlation at that plane.
float msp(const short* volume, int nx, int ny, int nz, float dx, float dy, float dz, float& a, float& b, float& c);

// The same voxels reordered into the orientation of the signed permutation P (from PILtransform),
// with the new sizes and spacings written to the outputs. No interpolation.
std::vector<short> reorientVolume(const short* volume, int nx, int ny, int nz, float dx, float dy, float dz,
                                  const float* P, int& nx2, int& ny2, int& nz2, float& dx2, float& dy2, float& dz2);
