#pragma once

#include <string>
#include <vector>

#include "imageio/input_volume.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/model_file.h"

// The report files a run was asked for, each empty when not: the QC picture (PNG), the landmark report
// (JSON) and the landmarks as 3D Slicer markups (.mrk.json).
struct ReportFiles {
    std::string qcPicture;
    std::string landmarks;
    std::string markups;
};

// One volume as the reports show it: its role ("target", "subject", or "volume" for the per-volume
// command), the volume as read and its complete estimate.
struct ReportedRun {
    std::string role;
    const InputVolume& volume;
    const VolumeEstimate& estimate;
};

// Writes the report files asked for, each in place and silently (a command's verbose output is that of
// its result file alone), the volumes in the order given; the radii are those the run used, after
// validation. Both the pair tool and the per-volume command write their reports here.
void writeReports(const ReportFiles& files, const LandmarkModel& model, const SearchRadii& radii,
                  const std::vector<ReportedRun>& runs);
