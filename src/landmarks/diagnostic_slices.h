#pragma once

#include <array>
#include <vector>

#include "common/dim.h"

// The slices that let a user check one volume's detection by eye, and where its landmarks fall on
// them: a sagittal slice through the levelled mid-sagittal plane (pixel i to posterior, j to inferior) and
// an axial slice through the AC-PC line (i to left, j to posterior). Both are nxHR x nxHR x 1 pixels at
// dxHR mm, 16-bit, whatever the input volume; a zoomed slice around the AC and PC (below) has its own,
// finer grid. The estimation takes them into its DiagnosticViews; the marks are drawn on the first two
// by outputs/diagnostic_pictures.h, on the zoomed one by the QC picture alone.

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

// A third, zoomed slice, fine enough to show a landmark one millimetre off: the plane z = 0 of the AC-PC
// frame (the levelled mid-sagittal plane turned so that the AC-PC line runs along i; i to posterior, j
// to inferior), resampled trilinearly at acpcZoomPixelsPerMm pixels per mm from acpcZoomMarginMm in
// front of the AC to as far behind the PC, and acpcZoomHalfHeightMm above and below the line. The
// whole-head slices have pixels of 1 mm or more, on which a 1-2 mm slip moves a mark by a pixel or two.
inline constexpr int acpcZoomPixelsPerMm = 8;
inline constexpr double acpcZoomMarginMm = 8.0;
inline constexpr double acpcZoomHalfHeightMm = 15.0;
// Half-width at which the zoomed slice stops growing (an AC-PC distance of 100 mm, twice any head's), so
// that landmarks placed absurdly far apart cannot make a huge picture.
inline constexpr double acpcZoomLargestHalfWidthMm = 58.0;

// The zoomed slice's one-slice grid, whose centred mm are AC-PC mm, for ac and pc (x, y, z, 1) in
// levelled mid-sagittal mm: an odd number of pixels along i and j, so that the middle pixel lies on the
// AC-PC midpoint, just enough to reach the margins.
dim acpcZoomGrid(const float* ac, const float* pc);

// The zoomed slice on acpcZoomGrid(ac, pc), before any mark; Tmsp as for sagittalSlice.
std::vector<short> acpcZoomSlice(const float* ac, const float* pc, const dim& volumeGrid, const short* volume,
                                 const float* Tmsp);

// Pixels of the AC (first) and PC (second) in the zoomed slice, by landmarkPixel: on the middle row,
// L/2 mm either side of the middle column for an AC-PC distance of L mm.
std::array<std::array<int, 2>, 2> acpcZoomLandmarkPixels(const float* ac, const float* pc);
