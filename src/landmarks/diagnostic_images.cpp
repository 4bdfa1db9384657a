#include "landmarks/diagnostic_images.h"

#include <cmath>

#include "imageio/analyze.h"
#include "linalg/grid_frames.h"
#include "imageio/orientation.h"
#include "landmarks/acpc_transform.h"
#include "landmarks/diagnostic_views.h"
#include "linalg/matrix.h"
#include "resample/histogram.h"
#include "resample/reslice.h"

namespace {

// Index truncated toward zero; positions far off the image (or not finite) become a pixel far enough
// outside that no cross reaches the image, instead of an out-of-range conversion.
int truncatedPixel(double position)
{
    constexpr double farOutside = 1.0e6;
    if (!(position > -farOutside)) {
        return -static_cast<int>(farOutside);
    }
    if (!(position < farOutside)) {
        return static_cast<int>(farOutside);
    }
    return static_cast<int>(position);
}

// The volume resampled onto the one-slice grid; toVolume maps the slice's centred mm to the volume's.
std::vector<short> sliceThrough(const short* volume, const dim& volumeGrid, const dim& sliceGrid, Matrix4 toVolume)
{
    return resliceImage(volume, volumeGrid, sliceGrid, toVolume.data(), interpolationTrilinear);
}

// Largest pixel value before any mark is drawn: marks are as bright as the brightest tissue.
short markValue(const std::vector<short>& image)
{
    short smallest = 0;
    short largest = 0;
    minmax(image.data(), static_cast<int>(image.size()), smallest, largest);
    return largest;
}

// Levelled mid-sagittal mm -> AC-PC mm with its axes turned to left, posterior, superior.
Matrix4 levelledToAxialFrame(const float* ac, const float* pc)
{
    const AcpcInPlaneAlignment alignment = acpcInPlaneAlignment(ac, pc);
    Matrix4 toAcpc{};
    multi(alignment.shift.data(), 4, 4, alignment.turn.data(), 4, 4, toAcpc.data());
    Matrix4 pilToLps{};
    inversePILtransform("LPS", pilToLps.data());
    Matrix4 toAxial{};
    multi(pilToLps.data(), 4, 4, toAcpc.data(), 4, 4, toAxial.data());
    return toAxial;
}

}  // namespace

dim diagnosticSliceGrid(const dim& hrGrid)
{
    dim slice = hrGrid;
    slice.nz = 1;
    return slice;
}

std::array<int, 2> landmarkPixel(const dim& sliceGrid, const float* point)
{
    float toIndex[16] = {};
    xyz2ijk(toIndex, sliceGrid);
    float index[4] = {};
    multi(toIndex, 4, 4, point, 4, 1, index);
    return {truncatedPixel(static_cast<double>(index[0]) + 0.5), truncatedPixel(static_cast<double>(index[1]) + 0.5)};
}

void drawCross(short* image, int nx, int ny, std::array<int, 2> centre, short value)
{
    const auto mark = [&](int i, int j) {
        if (i >= 0 && i < nx && j >= 0 && j < ny) {
            image[static_cast<std::size_t>(j) * nx + i] = value;
        }
    };
    for (int step = -2; step <= 2; step++) {
        mark(centre[0] + step, centre[1]);
        mark(centre[0], centre[1] + step);
    }
}

void drawOutline(short* image, int nx, int ny, const unsigned char* mask, short value)
{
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

std::vector<short> sagittalSlice(const dim& hrGrid, const dim& volumeGrid, const short* volume, const float* Tmsp)
{
    // The slice's plane z = 0 is the levelled mid-sagittal plane, which holds the AC and the PC.
    return sliceThrough(volume, volumeGrid, diagnosticSliceGrid(hrGrid), inv4(Tmsp));
}

std::vector<short> axialSlice(const float* ac, const float* pc, const dim& hrGrid, const dim& volumeGrid,
                              const short* volume, const float* Tmsp)
{
    // Volume centred mm -> AC-PC mm turned to LPS axes; its plane z = 0 is the axial plane of AC and PC.
    const Matrix4 toAxial = levelledToAxialFrame(ac, pc);
    Matrix4 volumeToAxial{};
    multi(toAxial.data(), 4, 4, Tmsp, 4, 4, volumeToAxial.data());
    return sliceThrough(volume, volumeGrid, diagnosticSliceGrid(hrGrid), inv4(volumeToAxial.data()));
}

std::vector<short> markedSagittal(const DiagnosticViews& views)
{
    const dim& slice = views.sliceGrid;
    std::vector<short> image = views.sagittal;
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

std::array<std::array<int, 2>, 2> axialLandmarkPixels(const float* ac, const float* pc, const dim& sliceGrid)
{
    const Matrix4 toAxial = levelledToAxialFrame(ac, pc);
    float axialAc[4] = {};
    float axialPc[4] = {};
    multi(toAxial.data(), 4, 4, ac, 4, 1, axialAc);
    multi(toAxial.data(), 4, 4, pc, 4, 1, axialPc);
    return {landmarkPixel(sliceGrid, axialAc), landmarkPixel(sliceGrid, axialPc)};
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
