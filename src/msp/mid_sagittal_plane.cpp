/*
 * Finds the plane from coarse to fine: computeTmsp reorders the voxels into PIL axes, msp zeroes
 * the intensity tails and searches two resampled copies, and planeTransform turns the resulting
 * vector into a matrix. The vector passes from one grid to the next unscaled because both keep the
 * volume's centred millimetres. The caller's volume is only read.
 */
#include "msp/mid_sagittal_plane.h"

#include <algorithm>

#include "imageio/orientation.h"
#include "msp/blank_volume.h"
#include "msp/plane_search.h"
#include "msp/plane_transform.h"
#include "msp/search_grid.h"
#include "resample/histogram.h"
#include "resample/resize.h"

namespace {

constexpr int coarseColumns = 32;
constexpr int fineColumns = 64;

}  // namespace

float msp(const short* volume, int nx, int ny, int nz, float dx, float dy, float dz, float& a, float& b, float& c)
{
    const dim geometry{nx, ny, nz, 0, dx, dy, dz, 0.0f};
    const std::size_t count = voxelCount(geometry);
    int low, high;
    setLowHigh(volume, static_cast<int>(count), low, high);

    // Background and the brightest tail become 0, which the symmetry measure ignores. Allocation
    // failure propagates as std::bad_alloc.
    std::vector<short> clamped(count);
    for (std::size_t n = 0; n < count; n++) {
        const int v = volume[n];
        // Both bounds are exclusive: with low 10 and high 200, voxels of exactly 10 or 200 become
        // 0 too.
        clamped[n] = (low < v && v < high) ? volume[n] : 0;
    }
    if (std::all_of(clamped.begin(), clamped.end(), [](short v) { return v == 0; })) {
        throw blankVolumeFailure();
    }

    const dim coarse = planeSearchGrid(geometry, coarseColumns);
    const dim fine = planeSearchGrid(geometry, fineColumns);
    const std::vector<short> coarseCopy = resizeXYZ(clamped.data(), geometry, coarse);
    const std::vector<short> fineCopy = resizeXYZ(clamped.data(), geometry, fine);

    // The fan search overwrites a, b and c, so they may arrive uninitialised; the fine pass then
    // starts from the coarse result.
    findInitialNormalVector(coarseCopy.data(), coarse, a, b, c);
    return optimizeNormalVector(fineCopy.data(), fine, a, b, c);
}

float computeTmsp(const std::string& orientationCode, const short* volume, const dim& geometry, float* Tmsp)
{
    Matrix4 P{};
    PILtransform(orientationCode, P.data());
    dim pil;
    const std::vector<short> reordered =
        reorientVolume(volume, geometry.nx, geometry.ny, geometry.nz, geometry.dx, geometry.dy, geometry.dz, P.data(),
                       pil.nx, pil.ny, pil.nz, pil.dx, pil.dy, pil.dz);
    float a, b, c;
    const float correlation = msp(reordered.data(), pil.nx, pil.ny, pil.nz, pil.dx, pil.dy, pil.dz, a, b, c);
    // P is passed on because the plane was found in PIL axes, while Tmsp must accept the input
    // volume's own axes.
    const Matrix4 transform = planeTransform(a, b, c, P.data());
    std::copy(transform.begin(), transform.end(), Tmsp);
    return correlation;
}
