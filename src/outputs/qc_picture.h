#pragma once

#include <array>
#include <string>
#include <vector>

#include "landmarks/diagnostic_views.h"
#include "outputs/rgb_picture.h"

// The QC picture of a run: one row per volume (the target, then the subject), each row a line of
// text (the row's label and the AC-PC distance) above the sagittal and the axial diagnostic view side
// by side, one picture pixel per view pixel. The views are in grey; the AC, its search region's
// outline, the PC, its region's outline, the RP and its disc's outline in colour, on exactly the
// pixels the "-D" images mark; each view has a scale bar with its length in mm.

// One row of the picture.
struct QcRow {
    std::string role;  // "TARGET" or "SUBJECT"
    std::string name;  // the volume's file name; kept to its end when too long for the row
    const DiagnosticViews* views;
    double acpcDistanceMm;
    double confidence = 1.0;  // the estimation's (landmarks/confidence.h)
    bool needsReview = false;
};

inline constexpr Rgb qcAcColour = {255, 64, 64};
inline constexpr Rgb qcPcColour = {64, 255, 64};
inline constexpr Rgb qcRpColour = {64, 160, 255};
inline constexpr Rgb qcTextColour = {255, 255, 160};
inline constexpr Rgb qcScaleBarColour = {255, 255, 255};
inline constexpr Rgb qcBackground = {24, 24, 24};

// Picture pixel of the top-left pixel of a view (column 0 sagittal, 1 axial) of a row, for views of
// the slice grid.
std::array<int, 2> qcViewCorner(const dim& sliceGrid, int row, int column);

// Size of the picture of the given number of rows of views of the slice grid.
std::array<int, 2> qcPictureSize(const dim& sliceGrid, int rows);

// Grey level 0..255 of each view pixel: 0 at the view's smallest value and 255 from its 99th
// percentile up, so that a few bright spots do not leave the brain dark.
std::vector<unsigned char> greyLevels(const std::vector<short>& view);

// Length of the scale bar in mm: the longest of 100, 50, 20, 10 and 5 mm that spans at most a quarter
// of the view's width (5 mm for views narrower than that).
int scaleBarMillimetres(const dim& sliceGrid);

// The whole picture; all rows' views share one slice grid (the model's).
RgbPicture qcPicture(const std::vector<QcRow>& rows);
