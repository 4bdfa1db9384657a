#pragma once

#include <array>
#include <string>
#include <vector>

#include "common/dim.h"
#include "landmarks/diagnostic_views.h"

// The pictures that let a user check one volume's detection by eye: a sagittal slice through the
// levelled mid-sagittal plane (pixel i to posterior, j to inferior) with RP, PC and AC crosses and
// the outlines of the AC region, PC region and RP disc, and an axial slice through the AC-PC line
// (i to left, j to posterior) with AC and PC crosses. Both are nxHR x nxHR x 1 pixels at dxHR mm,
// 16-bit, whatever the input volume.

// The one-slice grid of both pictures, from the HR search grid (its only slice lies at z = 0 mm).
dim diagnosticSliceGrid(const dim& hrGrid);

// Pixel (i, j) of a point (x, y, z, 1) in centred mm of the slice grid: its continuous index plus 0.5,
// truncated toward zero.
std::array<int, 2> landmarkPixel(const dim& sliceGrid, const float* point);

// The plus sign of pixels (ci + a, cj) and (ci, cj + b), a, b = -2..2, set to value; pixels outside
// the nx x ny image are skipped.
void drawCross(short* image, int nx, int ny, std::array<int, 2> centre, short value);

// Sets to value every pixel with 1 <= i <= nx-2 and 1 <= j <= ny-2 where the nx x ny mask is 1 and at
// least one of its four neighbours is 0; the first and last rows and columns are never outline.
void drawOutline(short* image, int nx, int ny, const unsigned char* mask, short value);

// The two slices before any mark, in the frames above. ac, pc are (x, y, z, 1) in levelled
// mid-sagittal mm; Tmsp (16 floats) maps the volume's centred mm to that space after levelling and
// centring.
std::vector<short> sagittalSlice(const dim& hrGrid, const dim& volumeGrid, const short* volume, const float* Tmsp);
std::vector<short> axialSlice(const float* ac, const float* pc, const dim& hrGrid, const dim& volumeGrid,
                              const short* volume, const float* Tmsp);

// Pixels of the AC (first) and PC (second) in the axial picture: on the middle column, L/(2 dy)
// pixels before and after the middle row for an AC-PC distance of L mm.
std::array<std::array<int, 2>, 2> axialLandmarkPixels(const float* ac, const float* pc, const dim& sliceGrid);

// The marked pictures drawn on a volume's diagnostic views. Sagittal: crosses at the RP, PC and AC,
// then the outlines of the AC region, PC region and RP disc; axial: crosses at the AC and PC; every
// mark has the value of the brightest pixel of the slice before marking.
std::vector<short> markedSagittal(const DiagnosticViews& views);
std::vector<short> markedAxial(const DiagnosticViews& views);

// Writes "<volumeName>_ACPC_sagittal" and then "<volumeName>_ACPC_axial" as ANALYZE pairs, the marked
// pictures of the views, announcing each file when verbose.
void saveACPCimages(const std::string& volumeName, const DiagnosticViews& views, int verbose);
