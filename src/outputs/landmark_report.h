#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "landmarks/acpc_estimation.h"
#include "landmarks/model_file.h"
#include "linalg/affine.h"

// One volume of a run as the landmark report states it.
struct ReportedVolume {
    std::string role;  // "target" or "subject"; "volume" for the per-volume command
    std::string name;  // the volume's file name as given on the command line
    VolumeEstimate estimate;
    // Voxel indices (i, j, k, 1) -> world RAS mm by the one world-frame rule (volumeWorldFrame): the
    // header's frame when the file states one (NIfTI sform or qform), else the frame of the orientation code.
    Affine4 voxelToWorld{};
    // Whether the file stated the frame. Only then does the landmark report give world coordinates; the
    // markups are always in world RAS.
    bool worldFromHeader = false;
};

// The model file as given and the header and tail values read from it.
struct ReportedModel {
    std::string path;
    model_file_hdr header;
    model_file_tail tail;
};

// The landmark report of a run (its layout is docs/landmarks.schema.json): for each volume the AC,
// PC and RP in voxel indices, centred mm, AC-PC mm and (when known) world RAS mm, the mid-sagittal
// plane in the same frames, the AC-PC distance, both candidates' scores, the orientation code, the
// AC-PC transformation and the seconds spent in each stage; the model and the search radii (mm, RP,
// AC, PC, as validated) of the run.
nlohmann::json landmarkReport(const ReportedModel& model, const std::array<double, 3>& radii,
                              const std::vector<ReportedVolume>& volumes);

// Writes the report as indented JSON through a temporary file renamed into place (see writeFileInPlace).
void writeLandmarkReport(const std::string& path, const nlohmann::json& report);
