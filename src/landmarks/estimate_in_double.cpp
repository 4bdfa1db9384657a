/*
 * Carries a landmark of the estimate back from the levelled frame to the volume's centred frame by
 * inverting the matrix that led there.
 */
#include "landmarks/estimate_in_double.h"

#include "linalg/affine.h"

Point3 landmarkInCentredMm(const VolumeEstimate& estimate, const LandmarkPoint& levelled)
{
    // The matrix is widened before the inversion, so both the inverse and the product below are
    // worked out in double.
    const Affine4 levelledToCentred = inverseAffine(widen(estimate.tmspLevelled));
    return applyAffine(levelledToCentred, {static_cast<double>(levelled[0]), static_cast<double>(levelled[1]),
                                           static_cast<double>(levelled[2])});
}
