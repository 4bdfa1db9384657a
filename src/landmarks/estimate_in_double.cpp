#include "landmarks/estimate_in_double.h"

Affine4 levelledToCentredMm(const VolumeEstimate& estimate) { return inverseAffine(widen(estimate.tmspLevelled)); }

Point3 landmarkInCentredMm(const VolumeEstimate& estimate, const LandmarkPoint& levelled)
{
    return applyAffine(levelledToCentredMm(estimate), {static_cast<double>(levelled[0]),
                                                       static_cast<double>(levelled[1]),
                                                       static_cast<double>(levelled[2])});
}
