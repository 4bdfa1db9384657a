#pragma once

#include <string>

#include "cohort/given_landmarks.h"
#include "imageio/input_volume.h"
#include "landmarks/acpc_estimation.h"

// Puts the given AC and PC (and RP, when given; else the detected one stays) in place of the detected
// ones and redoes what follows detection, as for detected landmarks: the mid-sagittal plane found is kept,
// then turned about its inferior axis and shifted across so that it passes through the given AC and PC;
// the AC-PC transformation and the QC views (without their search regions) follow from them. The detection scores stay
// those of the detection. Failure (exit 1) naming the volume when the given AC and PC leave the AC-PC line without
// direction or the result is not finite.
void correctLandmarks(VolumeEstimate& estimate, const GivenLandmarks& given, const InputVolume& volume);
