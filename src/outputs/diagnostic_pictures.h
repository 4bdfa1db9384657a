#pragma once

#include <array>
#include <string>
#include <vector>

#include "landmarks/diagnostic_views.h"

// The pictures of one volume's detection drawn on its diagnostic views: on the sagittal slice RP, PC and
// AC crosses and the outlines of the AC region, PC region and RP disc; on the axial slice AC and PC
// crosses. The "-D" images and the QC picture draw with these.

// The plus sign of pixels (ci + a, cj) and (ci, cj + b), a, b = -2..2, set to value; pixels outside
// the nx x ny image are skipped.
void drawCross(short* image, int nx, int ny, std::array<int, 2> centre, short value);

// Sets to value every pixel with 1 <= i <= nx-2 and 1 <= j <= ny-2 where the nx x ny mask is 1 and at
// least one of its four neighbours is 0; the first and last rows and columns are never outline.
void drawOutline(short* image, int nx, int ny, const unsigned char* mask, short value);

// The marked pictures drawn on a volume's diagnostic views. Sagittal: crosses at the RP, PC and AC,
// then the outlines of the AC region, PC region and RP disc; axial: crosses at the AC and PC; every
// mark has the value of the brightest pixel of the slice before marking.
std::vector<short> markedSagittal(const DiagnosticViews& views);
std::vector<short> markedAxial(const DiagnosticViews& views);

// Writes "<volumeName>_ACPC_sagittal" and then "<volumeName>_ACPC_axial" as ANALYZE pairs, the marked
// pictures of the views, announcing each file when verbose.
void saveACPCimages(const std::string& volumeName, const DiagnosticViews& views, int verbose);
