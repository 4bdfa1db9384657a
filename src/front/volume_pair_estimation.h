#pragma once

#include <array>

#include "front/run_settings.h"
#include "landmarks/model_file.h"
#include "landmarks/read_and_estimate.h"

// The target's run (first) and the subject's (second). The two are independent, so the subject's
// runs on a second thread while the target's runs on the calling thread; without a second thread
// both run here in turn. Whatever either found or met is returned for the caller to report in order.
// With -refine, a volume whose AC and PC went to their bundles' centres while the other's voxels were
// too coarse for it is estimated again without that step: the model places a landmark a little off a
// bundle's centre, the same way in both volumes, and the transformation between them keeps that
// agreement only when both landmarks are placed alike.
std::array<VolumeRun, 2> estimateTargetAndSubject(const RunSettings& settings, const LandmarkModel& model);
