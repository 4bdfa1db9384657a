/*
 * Draws landmark crosses and region outlines on copies of the diagnostic slices and writes the
 * results as ANALYZE images. The marked pictures take their mark value from the unmarked slice,
 * draw through drawCross and drawOutline, and are returned by value, so the views stay unchanged.
 */
#include "outputs/diagnostic_pictures.h"

#include "imageio/analyze.h"
#include "resample/histogram.h"

namespace {

// Largest pixel value before any mark is drawn: marks are as bright as the brightest tissue.
short markValue(const std::vector<short>& image)
{
    short smallest = 0;
    short largest = 0;
    minmax(image.data(), static_cast<int>(image.size()), smallest, largest);
    return largest;
}

}  // namespace

void drawCross(short* image, int nx, int ny, std::array<int, 2> centre, short value)
{
    // The bounds test is made per pixel, so a cross near an edge is clipped, and a centre outside
    // the image is harmless.
    const auto mark = [&](int i, int j) {
        if (i >= 0 && i < nx && j >= 0 && j < ny) {
            image[static_cast<std::size_t>(j) * nx + i] = value;
        }
    };
    // Both arms pass through the centre, so ten calls set nine distinct pixels.
    for (int step = -2; step <= 2; step++) {
        mark(centre[0] + step, centre[1]);
        mark(centre[0], centre[1] + step);
    }
}

void drawOutline(short* image, int nx, int ny, const unsigned char* mask, short value)
{
    // Leaving out the border keeps all four neighbour reads inside the mask. With nx = 5, pixel
    // (1, 2) is index 11 and its neighbours are 10, 12, 6 and 16. An image under 3 pixels in
    // either direction gets no outline.
    for (int j = 1; j <= ny - 2; j++) {
        for (int i = 1; i <= nx - 2; i++) {
            const std::size_t at = static_cast<std::size_t>(j) * nx + i;
            const std::size_t row = static_cast<std::size_t>(nx);
            if (mask[at] == 1 &&
                (mask[at - 1] == 0 || mask[at + 1] == 0 || mask[at - row] == 0 || mask[at + row] == 0)) {
                image[at] = value;
            }
        }
    }
}

std::vector<short> markedSagittal(const DiagnosticViews& views)
{
    const dim& slice = views.sliceGrid;
    std::vector<short> image = views.sagittal;
    // Read once before drawing; since all marks share this value, their overlaps look the same in
    // whatever order they are drawn.
    const short value = markValue(image);
    for (const std::array<int, 2>& pixel : {views.sagittalRp, views.sagittalPc, views.sagittalAc}) {
        drawCross(image.data(), slice.nx, slice.ny, pixel, value);
    }
    for (const std::vector<unsigned char>* mask : {&views.acRegion, &views.pcRegion, &views.rpDisc}) {
        drawOutline(image.data(), slice.nx, slice.ny, mask->data(), value);
    }
    return image;
}

std::vector<short> markedAxial(const DiagnosticViews& views)
{
    const dim& slice = views.sliceGrid;
    std::vector<short> image = views.axial;
    const short value = markValue(image);
    for (const std::array<int, 2>& pixel : {views.axialAc, views.axialPc}) {
        drawCross(image.data(), slice.nx, slice.ny, pixel, value);
    }
    return image;
}

void saveACPCimages(const std::string& volumeName, const DiagnosticViews& views, int verbose)
{
    const dim& slice = views.sliceGrid;
    const std::vector<short> sagittal = markedSagittal(views);
    write_analyze_image(volumeName + "_ACPC_sagittal", sagittal.data(), slice.nx, slice.ny, 1, slice.dx, slice.dy,
                        slice.dz, verbose);
    const std::vector<short> axial = markedAxial(views);
    write_analyze_image(volumeName + "_ACPC_axial", axial.data(), slice.nx, slice.ny, 1, slice.dx, slice.dy, slice.dz,
                        verbose);
}
