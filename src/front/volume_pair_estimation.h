#pragma once

#include <array>
#include <exception>
#include <string>

#include "front/run_settings.h"
#include "imageio/input_volume.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/model_file.h"

// One volume's turn of a run: the volume as read, what its estimation found, and the failure that
// ended the turn, if any. A volume that could not be read stays empty; a failed estimation leaves
// the volume read (its warnings still to be printed) and the estimate empty.
struct VolumeRun {
    InputVolume volume;
    VolumeEstimate estimate;
    std::exception_ptr failure;
};

// Reads one volume and estimates its landmarks, keeping a failure in the result instead of throwing
// it. Prints and writes nothing. The reading time goes into estimate.seconds.reading.
VolumeRun readAndEstimate(const std::string& name, const std::string& orientationCode, const LandmarkModel& model,
                          const SearchRadii& radii, const EstimationOptions& options = {});

// The target's turn (first) and the subject's (second). The two are independent, so the subject's
// runs on a second thread while the target's runs on the calling thread; without a second thread
// both run here in turn. Whatever either found or met is returned for the caller to report in order.
std::array<VolumeRun, 2> estimateTargetAndSubject(const RunSettings& settings, const LandmarkModel& model);
