#pragma once

#include <exception>
#include <string>

#include "imageio/input_volume.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/model_file.h"

// One volume's run, the part every command shares: the volume as read, what its estimation found, and
// the failure that ended the run, if any. A volume that could not be read stays empty; a failed
// estimation leaves the volume read (its warnings still to be printed) and the estimate empty. The pair
// tool makes two of these and composes them; the per-volume command makes one.
struct VolumeRun {
    InputVolume volume;
    VolumeEstimate estimate;
    std::exception_ptr failure;
};

// Reads one volume and estimates its landmarks, keeping a failure in the result instead of throwing
// it, so that the caller reports it in its own order. Prints and writes nothing. The reading time goes
// into estimate.seconds.reading.
VolumeRun readAndEstimate(const std::string& name, const std::string& orientationCode, const LandmarkModel& model,
                          const SearchRadii& radii, const EstimationOptions& options = {});
