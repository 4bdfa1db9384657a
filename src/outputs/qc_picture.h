#pragma once

#include <array>
#include <string>
#include <vector>

#include "landmarks/diagnostic_views.h"
#include "outputs/rgb_picture.h"

// The QC picture of a run: one row per volume (the target, then the subject), each row a line of
// text (the row's label and the AC-PC distance) above three views side by side: the sagittal and the
// axial diagnostic view, one picture pixel per view pixel, and the zoomed view of the AC and PC. The
// views are in grey; on the first two the AC, its search region's outline, the PC, its region's
// outline, the RP and its disc's outline in colour, on exactly the pixels the "-D" images mark; each
// has a scale bar with its length in mm. On the zoomed view, at acpcZoomPixelsPerMm pixels per mm, the
// AC-PC line, the AC and the PC as crosses open in the middle, whose arms end 1 mm from the landmark,
// and a bar of qcZoomScaleBarMillimetres.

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
inline constexpr Rgb qcAcpcLineColour = {255, 200, 0};

// The zoomed view's marks, in its pixels: a landmark's cross leaves the pixels up to qcZoomOpenPixels
// from its middle unmarked, so that the tissue at the landmark shows, and its arms reach
// acpcZoomPixelsPerMm pixels (1 mm), so that each arm is a ruler for a 1 mm slip.
inline constexpr int qcZoomOpenPixels = 2;
inline constexpr int qcZoomScaleBarMillimetres = 5;

// Where a picture's views go: the slice grid all rows' sagittal and axial views share (the model's), and
// the widest and the tallest zoomed view of its rows, in pixels.
struct QcLayout {
    dim sliceGrid;
    int zoomWidth = 0;
    int zoomHeight = 0;
};

// The layout of the rows' views.
QcLayout qcLayout(const std::vector<QcRow>& rows);

// Picture pixel of the top-left pixel of a view of a row: column 0 sagittal, 1 axial, 2 zoomed. A row
// is as tall as its tallest view, the zoomed view beside the others at their top.
std::array<int, 2> qcViewCorner(const QcLayout& layout, int row, int column);

// Size of the picture of the given number of rows.
std::array<int, 2> qcPictureSize(const QcLayout& layout, int rows);

// Grey level 0..255 of each view pixel: 0 at the view's smallest value and 255 from its 99th
// percentile up, so that a few bright spots do not leave the brain dark.
std::vector<unsigned char> greyLevels(const std::vector<short>& view);

// Length of the scale bar in mm: the longest of 100, 50, 20, 10 and 5 mm that spans at most a quarter
// of the view's width (5 mm for views narrower than that).
int scaleBarMillimetres(const dim& sliceGrid);

// The whole picture; all rows' sagittal and axial views share one slice grid (the model's).
RgbPicture qcPicture(const std::vector<QcRow>& rows);
