#pragma once

#include <string>

#include "imageio/input_volume.h"
#include "landmarks/model_file.h"
#include "linalg/matrix.h"

// The AC and PC are white-matter bundles crossing the midline; on the mid-sagittal plane each is a small
// bright cross-section (the AC 3-5 mm across, the PC about 2 mm). The template match places a landmark
// on the HR grid's millimetre, and on real scans it may sit a millimetre or two off the bundle, at the
// edge of the third ventricle. This last step moves the landmark, within the plane, to the centre of the
// bright cross-section nearest it, seen at the scan's own resolution.

// How the step ended for one landmark.
enum class CentringOutcome {
    centred,          // moved to the centre of the cross-section
    voxelsTooCoarse,  // kept: the scan's voxels are too coarse to show the cross-section
    noClearBundle,    // kept: no bright cross-section stands out within reach of the match
    keptForThePair,   // kept: the other volume of a pair keeps its match, and the two compose alike
};

struct BundleCentring {
    CentringOutcome outcome = CentringOutcome::centred;
    double movedMm = 0.0;  // how far the landmark moved (0 when kept)
};

// The coarsest voxel dimension (mm) at which the cross-sections are still sought. Slices thick across the
// plane count too: they blend the fornix columns, a millimetre or two either side of the midline, into
// the plane's image as bright blobs beside the AC.
inline constexpr double coarsestVoxelForCentringMm = 1.6;
// How far (mm) from the match the centre of a cross-section may lie.
inline constexpr double bundleReachMm = 3.0;

// Moves `point` (x, y, z, 1 in the mid-sagittal mm of `tmsp`, on the plane z = 0) to the centre of the
// AC's or PC's cross-section: the strongest bright blob, at the bundle's scale, within bundleReachMm of the
// point on the plane, to a sub-pixel position. The image is read from the volume itself (trilinear,
// 0.25 mm apart, averaged over 1 mm either side of the plane, along which the bundles run). The point
// stays where it is when the volume's voxels are coarser than coarsestVoxelForCentringMm along any axis,
// or when no blob stands out of its surroundings there.
BundleCentring centreOnBundle(float* point, Landmark landmark, const InputVolume& volume, const Matrix4& tmsp);

// Why a landmark was kept where the match put it, in words (empty for a centred one).
std::string keptBecause(const BundleCentring& centring);
