// Hand-made records of what one volume's run found, for testing the writers without a model or a head.
#pragma once

#include "landmarks/acpc_estimation.h"

// A volume of 100 x 120 x 60 voxels of 1 x 1.2 x 2.5 mm whose levelled AC and PC are (-12, 3, 0) and
// (14, 1, 0) mm and RP (40, -10, 2) mm. The levelled Tmsp is Tmsp as given (volume centred mm ->
// levelled mid-sagittal mm) and the found Tmsp its z row's plane; the AC-PC transformation is built
// from them as the pipeline builds it. Candidate 2 is chosen, with scores 0.5 + 0.25 over 0.125 + 0.375.
VolumeEstimate handMadeEstimate(const Matrix4& Tmsp);

// A rigid Tmsp: turns of the given degrees about x, then y, then z, then the shift (mm).
Matrix4 rigidTmsp(float degreesX, float degreesY, float degreesZ, float shiftX, float shiftY, float shiftZ);

// Views of 64 x 48 pixels of 2 mm: the sagittal slice a ramp growing with i (0..630), the axial slice
// constant 100; the AC region a disc of radius 5 pixels about (20, 20), the PC region one of radius 4
// about (40, 24), the RP disc one of radius 12 about (32, 24); sagittal marks at RP (32, 24),
// PC (40, 24), AC (20, 20); axial marks at AC (32, 17) and PC (32, 31). The zoomed view is 81 x 41
// pixels of 0.125 mm, a ramp growing with j (6 j, 0..240), with the AC at (20, 20) and the PC at (60, 20).
DiagnosticViews handMadeViews();
