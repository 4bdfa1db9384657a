#pragma once

#include "landmarks/acpc_estimation.h"
#include "linalg/point3.h"

// The estimate's landmarks carried out of the estimation's single-precision frames. Everything worked out
// from them (the landmark report, the markups, the trainer's check) widens them here, the same way, so
// that the same landmark has the same double coordinates in every output.

// A landmark of the estimate (levelled mid-sagittal mm, as the estimate holds it) in the volume's centred mm:
// tmspLevelled widened, inverted in double and applied to the widened point.
Point3 landmarkInCentredMm(const VolumeEstimate& estimate, const LandmarkPoint& levelled);
