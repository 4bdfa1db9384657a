#pragma once

#include <vector>

#include "landmarks/model_file.h"
#include "train/landmark_frame.h"

// The six tail constants as means over the training volumes, in the mid-sagittal frame the detectors
// work in (x, y in mm): PCoffset = mean (PC - RP); ACalong and ACacross = mean coordinates of AC - RP
// along the unit RP->PC vector u and along u turned by -90 degrees, as initialAC applies them;
// RPcenter = mean RP. Means are formed in double and stored as float. Needs at least one volume.
model_file_tail computeTailConstants(const std::vector<FramedLandmarks>& volumes);
