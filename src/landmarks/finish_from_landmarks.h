#pragma once

#include <string>

#include "landmarks/acpc_estimation.h"

// How the refusals of finishFromLandmarks name where the landmarks came from: "found in" for detected
// ones, "given for" for corrected ones; and what follows "the transformation found for VOLUME" (nothing,
// or " from the given AC and PC").
struct LandmarkProvenance {
    std::string landmarks;
    std::string transformation;
};

// The last steps from an AC, PC and RP in the mid-sagittal frame of estimate.tmspLevelled (the plane
// found): the frame levelled across the plane through them and centred on it, which carries the
// landmarks along, then the AC-PC transformation. The estimation and a correction by hand both end
// here. Failure (exit 1) when the AC-PC line has no direction in the plane, or a transformation is not
// finite.
void finishFromLandmarks(VolumeEstimate& estimate, const std::string& volumeName, const LandmarkProvenance& provenance);
