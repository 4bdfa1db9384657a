#pragma once

#include <array>
#include <vector>

#include "front/run_settings.h"
#include "landmarks/acpc_estimation.h"

// The target's and then the subject's estimation (target first in the result), with the radii of the
// settings validated in place. The two are independent, so the subject's runs in a second thread
// while the target's runs on the calling thread; everything observable stays as when the subject's
// run follows the target's: the subject's standard output and files (its "-D" images) come after all
// of the target's, nothing of the subject's appears when the target's run fails, and the target's
// failure is the one reported when both fail. Without a second thread both run here in turn.
std::vector<VolumeEstimate> estimateTargetAndSubject(RunSettings& settings);
