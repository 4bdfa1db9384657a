#pragma once

#include <array>

#include "front/run_settings.h"
#include "front/volume_pair_estimation.h"
#include "landmarks/model_file.h"

// Writes the files a run was asked for besides the transformation file, each in place and silently
// (the verbose output is that of the transformation alone): the QC picture ("-qc"), the landmark
// report ("-landmarks") and the Slicer markups ("-markups"). Runs are the target's, then the
// subject's, both complete; the radii are those the run used, after validation.
void writeRunReports(const RunSettings& settings, const LandmarkModel& model, const std::array<VolumeRun, 2>& runs);
