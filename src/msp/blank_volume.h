#pragma once

#include "common/failure.h"

// The refusal of a volume with nothing to find a plane in: blank, of constant intensity, or with
// intensities that sum to 0, where the centroid and the symmetry measure are undefined.
Failure blankVolumeFailure();
