#include "outputs/qc_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "outputs/bitmap_font.h"
#include "outputs/diagnostic_pictures.h"

namespace {

constexpr int margin = 8;     // picture pixels around and between the views
constexpr int textBand = 22;  // picture pixels above each row's views for its line of text

// Which mark a view pixel carries; drawn into a label image with the "-D" images' own routines so
// that the colours land on the very pixels those images mark.
enum MarkLabel : short { unmarked = 0, acMark, pcMark, rpMark, acpcLineMark };

Rgb colourOf(short label)
{
    switch (label) {
    case acMark:
        return qcAcColour;
    case pcMark:
        return qcPcColour;
    case acpcLineMark:
        return qcAcpcLineColour;
    default:
        return qcRpColour;
    }
}

void drawView(RgbPicture& picture, std::array<int, 2> corner, const dim& grid, const std::vector<short>& view,
              const std::vector<short>& marks)
{
    const std::vector<unsigned char> grey = greyLevels(view);
    for (int j = 0; j < grid.ny; j++) {
        for (int i = 0; i < grid.nx; i++) {
            const std::size_t at =
                static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.nx) + static_cast<std::size_t>(i);
            const Rgb colour = marks[at] == unmarked ? Rgb{grey[at], grey[at], grey[at]} : colourOf(marks[at]);
            setPixel(picture, corner[0] + i, corner[1] + j, colour);
        }
    }
}

std::vector<short> sagittalMarks(const DiagnosticViews& views)
{
    const dim& grid = views.sliceGrid;
    std::vector<short> marks(views.sagittal.size(), unmarked);
    // Outlines first, crosses on top so that a landmark stays visible on its region's edge.
    drawOutline(marks.data(), grid.nx, grid.ny, views.rpDisc.data(), rpMark);
    drawOutline(marks.data(), grid.nx, grid.ny, views.pcRegion.data(), pcMark);
    drawOutline(marks.data(), grid.nx, grid.ny, views.acRegion.data(), acMark);
    drawCross(marks.data(), grid.nx, grid.ny, views.sagittalRp, rpMark);
    drawCross(marks.data(), grid.nx, grid.ny, views.sagittalPc, pcMark);
    drawCross(marks.data(), grid.nx, grid.ny, views.sagittalAc, acMark);
    return marks;
}

std::vector<short> axialMarks(const DiagnosticViews& views)
{
    const dim& grid = views.sliceGrid;
    std::vector<short> marks(views.axial.size(), unmarked);
    drawCross(marks.data(), grid.nx, grid.ny, views.axialPc, pcMark);
    drawCross(marks.data(), grid.nx, grid.ny, views.axialAc, acMark);
    return marks;
}

// Pixels of the zoomed view that are 1 mm long.
int pixelsPerMm(const dim& zoomGrid) { return static_cast<int>(std::lround(1.0 / zoomGrid.dx)); }

// The cross of a landmark on the zoomed view: arms from qcZoomOpenPixels + 1 pixels to 1 mm from its
// pixel, clipped at the view's edges.
void drawOpenCross(std::vector<short>& marks, const dim& grid, std::array<int, 2> centre, short label)
{
    const auto mark = [&](int i, int j) {
        if (i >= 0 && i < grid.nx && j >= 0 && j < grid.ny) {
            marks[static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.nx) + static_cast<std::size_t>(i)] =
                label;
        }
    };
    for (int step = qcZoomOpenPixels + 1; step <= pixelsPerMm(grid); step++) {
        mark(centre[0] - step, centre[1]);
        mark(centre[0] + step, centre[1]);
        mark(centre[0], centre[1] - step);
        mark(centre[0], centre[1] + step);
    }
}

std::vector<short> zoomMarks(const DiagnosticViews& views)
{
    const dim& grid = views.zoomGrid;
    std::vector<short> marks(views.zoom.size(), unmarked);
    // The AC-PC line is the row y = 0 of the AC-PC frame, on which both landmarks lie; it stays out of
    // their crosses' open middles.
    const int lineRow = views.zoomAc[1];
    if (lineRow >= 0 && lineRow < grid.ny) {
        for (int i = 0; i < grid.nx; i++) {
            if (std::abs(i - views.zoomAc[0]) > qcZoomOpenPixels && std::abs(i - views.zoomPc[0]) > qcZoomOpenPixels) {
                marks[static_cast<std::size_t>(lineRow) * static_cast<std::size_t>(grid.nx) +
                      static_cast<std::size_t>(i)] = acpcLineMark;
            }
        }
    }
    drawOpenCross(marks, grid, views.zoomPc, pcMark);
    drawOpenCross(marks, grid, views.zoomAc, acMark);
    return marks;
}

// A two-pixel bar of the given length along the view's bottom-left corner, its length written above it.
void drawScaleBar(RgbPicture& picture, std::array<int, 2> corner, const dim& grid, int millimetres)
{
    const int length = static_cast<int>(std::lround(millimetres / grid.dx));
    const int left = corner[0] + 4;
    const int bottom = corner[1] + grid.ny - 4;
    for (int x = left; x < left + length; x++) {
        setPixel(picture, x, bottom, qcScaleBarColour);
        setPixel(picture, x, bottom - 1, qcScaleBarColour);
    }
    drawText(picture, left, bottom - 3 - glyphHeight, std::to_string(millimetres) + " MM", 1, qcScaleBarColour);
}

// The row's line of text: its role, its name (kept to its end when it does not fit in room pixels), the
// AC-PC distance and the confidence ("CONF"), with REVIEW after it when the result needs review.
void drawRowText(RgbPicture& picture, int top, const QcRow& row, int room, int scale)
{
    char distance[64];
    std::snprintf(distance, sizeof distance, "  AC-PC %.1f MM  CONF %.2f%s", row.acpcDistanceMm, row.confidence,
                  row.needsReview ? " REVIEW" : "");
    const std::string role = row.role + " ";
    std::string shown = row.name;
    for (std::size_t dropped = 1; textWidth(role + shown + distance, scale) > room && dropped + 2 < row.name.size();
         dropped++) {
        shown.assign("..");
        shown.append(row.name, dropped + 2, std::string::npos);
    }
    drawText(picture, margin, top + (textBand - glyphHeight * scale) / 2, role + shown + distance, scale, qcTextColour);
}

}  // namespace

QcLayout qcLayout(const std::vector<QcRow>& rows)
{
    QcLayout layout{rows.front().views->sliceGrid, 0, 0};
    for (const QcRow& row : rows) {
        layout.zoomWidth = std::max(layout.zoomWidth, row.views->zoomGrid.nx);
        layout.zoomHeight = std::max(layout.zoomHeight, row.views->zoomGrid.ny);
    }
    return layout;
}

std::array<int, 2> qcViewCorner(const QcLayout& layout, int row, int column)
{
    const int rowHeight = std::max(layout.sliceGrid.ny, layout.zoomHeight);
    return {margin + column * (layout.sliceGrid.nx + margin),
            margin + row * (textBand + rowHeight + margin) + textBand};
}

std::array<int, 2> qcPictureSize(const QcLayout& layout, int rows)
{
    const int rowHeight = std::max(layout.sliceGrid.ny, layout.zoomHeight);
    return {margin + 2 * (layout.sliceGrid.nx + margin) + layout.zoomWidth + margin,
            margin + rows * (textBand + rowHeight + margin)};
}

std::vector<unsigned char> greyLevels(const std::vector<short>& view)
{
    std::vector<unsigned char> grey(view.size(), 0);
    if (view.empty()) {
        return grey;
    }
    // The lowest level, the 99th percentile and, failing that, the highest: none needs the whole order.
    std::vector<short> partlyOrdered = view;
    const auto percentile = partlyOrdered.begin() + static_cast<std::ptrdiff_t>((view.size() - 1) * 99 / 100);
    std::nth_element(partlyOrdered.begin(), percentile, partlyOrdered.end());
    const double lowest = *std::min_element(view.begin(), view.end());
    double brightest = *percentile;
    if (brightest <= lowest) {
        brightest = *std::max_element(view.begin(), view.end());
    }
    if (brightest <= lowest) {
        return grey;
    }
    for (std::size_t at = 0; at < view.size(); at++) {
        const double level = (view[at] - lowest) * 255.0 / (brightest - lowest);
        grey[at] = static_cast<unsigned char>(std::min(255.0, level + 0.5));
    }
    return grey;
}

int scaleBarMillimetres(const dim& sliceGrid)
{
    for (int millimetres : {100, 50, 20, 10}) {
        if (millimetres / sliceGrid.dx <= sliceGrid.nx / 4.0) {
            return millimetres;
        }
    }
    return 5;
}

RgbPicture qcPicture(const std::vector<QcRow>& rows)
{
    const QcLayout layout = qcLayout(rows);
    const dim& grid = layout.sliceGrid;
    const std::array<int, 2> size = qcPictureSize(layout, static_cast<int>(rows.size()));
    RgbPicture picture = filledPicture(size[0], size[1], qcBackground);
    // Large text where the views leave room for a usual file name, small text on small views. The text
    // keeps to the width of the first two views, so that a name is shortened alike whatever the zoomed
    // views' widths, which follow the AC-PC distances.
    const int textScale = grid.nx >= 96 ? 2 : 1;
    const int textRoom = 2 * grid.nx + margin;
    for (std::size_t r = 0; r < rows.size(); r++) {
        const DiagnosticViews& views = *rows[r].views;
        const int row = static_cast<int>(r);
        drawRowText(picture, qcViewCorner(layout, row, 0)[1] - textBand, rows[r], textRoom, textScale);
        drawView(picture, qcViewCorner(layout, row, 0), grid, views.sagittal, sagittalMarks(views));
        drawView(picture, qcViewCorner(layout, row, 1), grid, views.axial, axialMarks(views));
        drawScaleBar(picture, qcViewCorner(layout, row, 0), grid, scaleBarMillimetres(grid));
        drawScaleBar(picture, qcViewCorner(layout, row, 1), grid, scaleBarMillimetres(grid));
        drawView(picture, qcViewCorner(layout, row, 2), views.zoomGrid, views.zoom, zoomMarks(views));
        drawScaleBar(picture, qcViewCorner(layout, row, 2), views.zoomGrid, qcZoomScaleBarMillimetres);
    }
    return picture;
}
