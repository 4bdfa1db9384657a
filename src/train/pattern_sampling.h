#pragma once

#include <vector>

#include "common/dim.h"
#include "landmarks/model_file.h"
#include "landmarks/template_shape.h"
#include "linalg/matrix.h"
#include "train/landmark_frame.h"

// The step angles in degrees, -maxPitch to +maxPitch in steps of `step` (2*round(maxPitch/step) + 1
// of them, 0 in the middle). A step angle theta stands for a head whose AC->PC line has the pitch
// theta (turned by theta about z, from +x toward +y) in the mid-sagittal frame.
std::vector<double> pitchSteps(double maxPitch, double step);

// The stored patterns of one landmark of one training volume: for each step angle r the pattern
// (size values, at r*size) that extractArray takes at the landmark's voxel from the landmark's search
// image (the HR image for AC and PC, the LR image resized from it for the RP) of that volume turned
// about the landmark so that its AC->PC pitch is the step angle. The volume is resliced so that the
// landmark falls on a voxel centre, through the same reslicer (trilinear) and resizer as detection.
// Mirrored: the same with the volume reflected across the sagittal plane through the landmark (the
// pattern of the left-right mirror image of the head).
//   Tmsp: volume centred mm -> mid-sagittal frame mm;
//   landmark: mid-sagittal frame mm;
//   pitch: the volume's AC->PC pitch in that frame, radians (acpcPitch).
std::vector<float> sampleLandmarkPatterns(const short* volume, const dim& geometry, const Matrix4& Tmsp,
                                          const Point3& landmark, double pitch, const std::vector<double>& stepDegrees,
                                          const model_file_hdr& header, Landmark which, const TemplateOffsets& offsets,
                                          bool mirrored = false);
