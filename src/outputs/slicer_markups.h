#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "outputs/landmark_report.h"

// 3D Slicer markups (".mrk.json", Slicer's current markups format: JSON like the landmark report, with
// its coordinate system and unit stated in the file): one point list per volume, the target's first,
// holding the AC, PC and RP with the volume's file name as their description. Points are in world RAS
// mm: the NIfTI header's world frame where the input has one, else the frame of the orientation code
// centred on the grid (the volume's voxelToWorld, by volumeWorldFrame), which is where a viewer puts the voxels of a
// NIfTI copy of the volume made with that code.
nlohmann::json slicerMarkups(const std::vector<ReportedVolume>& volumes);
