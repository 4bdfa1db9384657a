#include "landmarks/diagnostic_slices.h"

#include <algorithm>
#include <cmath>

#include "imageio/orientation.h"
#include "landmarks/acpc_transform.h"
#include "linalg/grid_frames.h"
#include "linalg/matrix.h"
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

// Levelled mid-sagittal mm -> AC-PC mm.
Matrix4 levelledToAcpc(const float* ac, const float* pc)
{
    const AcpcInPlaneAlignment alignment = acpcInPlaneAlignment(ac, pc);
    Matrix4 toAcpc{};
    multi(alignment.shift.data(), 4, 4, alignment.turn.data(), 4, 4, toAcpc.data());
    return toAcpc;
}

// The point (x, y, z, 1) mapped by the matrix.
std::array<float, 4> mapped(const Matrix4& matrix, const float* point)
{
    std::array<float, 4> result{};
    multi(matrix.data(), 4, 4, point, 4, 1, result.data());
    return result;
}

// Pixels from the middle pixel of the zoomed slice to its last one, to reach a distance in mm.
int zoomPixelsFromMiddle(double halfExtentMm)
{
    return static_cast<int>(std::ceil(halfExtentMm * acpcZoomPixelsPerMm));
}

// Levelled mid-sagittal mm -> AC-PC mm with its axes turned to left, posterior, superior.
Matrix4 levelledToAxialFrame(const float* ac, const float* pc)
{
    const Matrix4 toAcpc = levelledToAcpc(ac, pc);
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

std::array<std::array<int, 2>, 2> axialLandmarkPixels(const float* ac, const float* pc, const dim& sliceGrid)
{
    const Matrix4 toAxial = levelledToAxialFrame(ac, pc);
    float axialAc[4] = {};
    float axialPc[4] = {};
    multi(toAxial.data(), 4, 4, ac, 4, 1, axialAc);
    multi(toAxial.data(), 4, 4, pc, 4, 1, axialPc);
    return {landmarkPixel(sliceGrid, axialAc), landmarkPixel(sliceGrid, axialPc)};
}

dim acpcZoomGrid(const float* ac, const float* pc)
{
    const Matrix4 toAcpc = levelledToAcpc(ac, pc);
    // The AC and PC lie at x = -L/2 and L/2 up to rounding; the farther one sets the reach.
    const double farther = std::max(std::fabs(static_cast<double>(mapped(toAcpc, ac)[0])),
                                    std::fabs(static_cast<double>(mapped(toAcpc, pc)[0])));
    double halfWidth = farther + acpcZoomMarginMm;
    if (!(halfWidth < acpcZoomLargestHalfWidthMm)) {
        halfWidth = acpcZoomLargestHalfWidthMm;
    }
    const float pixelSize = 1.0f / static_cast<float>(acpcZoomPixelsPerMm);
    dim zoom{};
    zoom.nx = 2 * zoomPixelsFromMiddle(halfWidth) + 1;
    zoom.ny = 2 * zoomPixelsFromMiddle(acpcZoomHalfHeightMm) + 1;
    zoom.nz = 1;
    zoom.nt = 1;
    zoom.dx = zoom.dy = zoom.dz = pixelSize;
    return zoom;
}

std::vector<short> acpcZoomSlice(const float* ac, const float* pc, const dim& volumeGrid, const short* volume,
                                 const float* Tmsp)
{
    const Matrix4 toAcpc = levelledToAcpc(ac, pc);
    Matrix4 volumeToAcpc{};
    multi(toAcpc.data(), 4, 4, Tmsp, 4, 4, volumeToAcpc.data());
    return sliceThrough(volume, volumeGrid, acpcZoomGrid(ac, pc), inv4(volumeToAcpc.data()));
}

std::array<std::array<int, 2>, 2> acpcZoomLandmarkPixels(const float* ac, const float* pc)
{
    const Matrix4 toAcpc = levelledToAcpc(ac, pc);
    const dim zoomGrid = acpcZoomGrid(ac, pc);
    return {landmarkPixel(zoomGrid, mapped(toAcpc, ac).data()), landmarkPixel(zoomGrid, mapped(toAcpc, pc).data())};
}
