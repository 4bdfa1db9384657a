#pragma once

#include <array>

#include "front/run_settings.h"
#include "landmarks/model_file.h"
#include "landmarks/read_and_estimate.h"

// The target's run (first) and the subject's (second). The two are independent, so the subject's
// runs on a second thread while the target's runs on the calling thread; without a second thread
// both run here in turn. Whatever either found or met is returned for the caller to report in order.
std::array<VolumeRun, 2> estimateTargetAndSubject(const RunSettings& settings, const LandmarkModel& model);
