#pragma once

#include "cohort/volume_settings.h"

// One volume's run: the estimation, then every output asked for, each written under a temporary name
// and renamed into place when complete, and the result file last, so that its presence tells that
// the volume's outputs are all there. Returns the exit status; failures throw Failure.
int runVolume(VolumeSettings& settings);
