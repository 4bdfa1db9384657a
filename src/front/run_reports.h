#pragma once

#include <vector>

#include "front/run_settings.h"
#include "landmarks/acpc_estimation.h"

// Writes the files a run was asked for besides the transformation file, each in place and silently
// (the verbose output is that of the transformation alone): the QC picture ("-qc"), the landmark
// report ("-landmarks") and the Slicer markups ("-markups"). Estimates are the target's, then the
// subject's; the radii are those the run used, after validation.
void writeRunReports(const RunSettings& settings, const std::vector<VolumeEstimate>& estimates);
