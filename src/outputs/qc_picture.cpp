#include "outputs/qc_picture.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "outputs/bitmap_font.h"
#include "outputs/diagnostic_pictures.h"

namespace {

constexpr int margin = 8;     // picture pixels around and between the views
constexpr int textBand = 22;  // picture pixels above each row's views for its line of text

// Which mark a view pixel carries; drawn into a label image with the "-D" images' own routines so
// that the colours land on the very pixels those images mark.
enum MarkLabel : short { unmarked = 0, acMark, pcMark, rpMark };

Rgb colourOf(short label)
{
    switch (label) {
    case acMark:
        return qcAcColour;
    case pcMark:
        return qcPcColour;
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

// A two-pixel bar along the view's bottom-left corner with its length written above it.
void drawScaleBar(RgbPicture& picture, std::array<int, 2> corner, const dim& grid)
{
    const int millimetres = scaleBarMillimetres(grid);
    const int length = static_cast<int>(std::lround(millimetres / grid.dx));
    const int left = corner[0] + 4;
    const int bottom = corner[1] + grid.ny - 4;
    for (int x = left; x < left + length; x++) {
        setPixel(picture, x, bottom, qcScaleBarColour);
        setPixel(picture, x, bottom - 1, qcScaleBarColour);
    }
    drawText(picture, left, bottom - 3 - glyphHeight, std::to_string(millimetres) + " MM", 1, qcScaleBarColour);
}

// The row's line of text: its role, its name (kept to its end when it does not fit), the AC-PC distance
// and the confidence ("CONF"), with REVIEW after it when the result needs review.
void drawRowText(RgbPicture& picture, int top, const QcRow& row, int scale)
{
    char distance[64];
    std::snprintf(distance, sizeof distance, "  AC-PC %.1f MM  CONF %.2f%s", row.acpcDistanceMm, row.confidence,
                  row.needsReview ? " REVIEW" : "");
    const int room = picture.width - 2 * margin;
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

std::array<int, 2> qcViewCorner(const dim& sliceGrid, int row, int column)
{
    return {margin + column * (sliceGrid.nx + margin), margin + row * (textBand + sliceGrid.ny + margin) + textBand};
}

std::array<int, 2> qcPictureSize(const dim& sliceGrid, int rows)
{
    return {margin + 2 * (sliceGrid.nx + margin), margin + rows * (textBand + sliceGrid.ny + margin)};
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
    const dim& grid = rows.front().views->sliceGrid;
    const std::array<int, 2> size = qcPictureSize(grid, static_cast<int>(rows.size()));
    RgbPicture picture = filledPicture(size[0], size[1], qcBackground);
    // Large text where the views leave room for a usual file name, small text on small views.
    const int textScale = grid.nx >= 96 ? 2 : 1;
    for (std::size_t r = 0; r < rows.size(); r++) {
        const DiagnosticViews& views = *rows[r].views;
        const int row = static_cast<int>(r);
        drawRowText(picture, qcViewCorner(grid, row, 0)[1] - textBand, rows[r], textScale);
        drawView(picture, qcViewCorner(grid, row, 0), grid, views.sagittal, sagittalMarks(views));
        drawView(picture, qcViewCorner(grid, row, 1), grid, views.axial, axialMarks(views));
        drawScaleBar(picture, qcViewCorner(grid, row, 0), grid);
        drawScaleBar(picture, qcViewCorner(grid, row, 1), grid);
    }
    return picture;
}
