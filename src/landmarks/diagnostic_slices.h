#pragma once

#include <array>
#include <vector>

#include "common/dim.h"

// The two slices that let a user check one volume's detection by eye, and where its landmarks fall on
// them: a sagittal slice through the levelled mid-sagittal plane (pixel i to posterior, j to inferior) and
// an axial slice through the AC-PC line (i to left, j to posterior). Both are nxHR x nxHR x 1 pixels at
// dxHR mm, 16-bit, whatever the input volume. The estimation takes them into its DiagnosticViews; the
// marks are drawn on them by outputs/diagnostic_pictures.h.

// The one-slice grid of both pictures, from the HR search grid (its only slice lies at z = 0 mm).
dim diagnosticSliceGrid(const dim& hrGrid);

// Pixel (i, j) of a point (x, y, z, 1) in centred mm of the slice grid: its continuous index plus 0.5,
// truncated toward zero.
std::array<int, 2> landmarkPixel(const dim& sliceGrid, const float* point);

// The two slices before any mark, in the frames above. ac, pc are (x, y, z, 1) in levelled
// mid-sagittal mm; Tmsp (16 floats) maps the volume's centred mm to that space after levelling and
// centring.
std::vector<short> sagittalSlice(const dim& hrGrid, const dim& volumeGrid, const short* volume, const float* Tmsp);
std::vector<short> axialSlice(const float* ac, const float* pc, const dim& hrGrid, const dim& volumeGrid,
                              const short* volume, const float* Tmsp);

// Pixels of the AC (first) and PC (second) in the axial picture: on the middle column, L/(2 dy)
// pixels before and after the middle row for an AC-PC distance of L mm.
std::array<std::array<int, 2>, 2> axialLandmarkPixels(const float* ac, const float* pc, const dim& sliceGrid);
