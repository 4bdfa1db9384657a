#pragma once

#include <array>
#include <string>

#include "common/dim.h"
#include "landmarks/acpc_transform.h"
#include "landmarks/diagnostic_views.h"
#include "landmarks/stage_seconds.h"
#include "linalg/matrix.h"

// One RP candidate and the PC and AC searched from it. Points are in the mid-sagittal mm of
// VolumeEstimate::tmspFound (before levelling); scores are never negative.
struct LandmarkCandidate {
    LandmarkPoint rp{};
    LandmarkPoint pc{};
    LandmarkPoint ac{};
    float pcScore = 0.0f;
    float acScore = 0.0f;
};

// What one volume's run found. Every matrix is row-major and maps column vectors (x, y, z, 1).
struct VolumeEstimate {
    std::string orientationCode;  // as given for the volume
    dim geometry;                 // the volume's grid as read (sizes, voxel sizes in mm)
    dim hrGrid;                   // the model's HR search grid
    Matrix4 tmspFound{};          // volume centred mm -> PIL mm with the mid-sagittal plane at z = 0
    Matrix4 tmspLevelled{};       // volume centred mm -> levelled mid-sagittal mm (AC, PC at z = 0)
    Matrix4 acpc{};               // volume centred mm -> AC-PC mm (PIL axes, AC at (-L/2, 0, 0))
    std::array<LandmarkCandidate, 2> candidates{};
    int chosen = 0;      // index into candidates
    LandmarkPoint ac{};  // the chosen landmarks in levelled mid-sagittal mm
    LandmarkPoint pc{};
    LandmarkPoint rp{};
    StageSeconds seconds;   // time spent in each stage of this volume's run
    DiagnosticViews views;  // the diagnostic slices and their marks, for the QC picture
};

// Replaces, in the caller's array, a radius (mm, order RP, AC, PC) that is not greater than 0 or
// exceeds its limit (200 for RP, 100 for AC and PC) by its default (50, 15, 15). The limits stay.
void validateSearchRadii(std::array<double, 3>& radii);

// Index of the candidate to keep: 0 when its AC + PC score total (summed in double) is strictly
// greater than candidate 1's, else 1, so that a tie goes to the second candidate.
int chooseRPCandidate(const std::array<LandmarkCandidate, 2>& candidates);

// The whole estimation for one volume (ANALYZE pair, orientation code as given), with the radii
// validated in place. Writes the diagnostic images when opt_D is set. Throws Failure (exit 1) for an
// unreadable volume, a volume without head, candidates that all score 0, an AC and PC that leave the
// AC-PC line without direction, and any matrix that is not finite.
VolumeEstimate estimateAcpc(std::array<double, 3>& radii, const std::string& modelPath, const std::string& volumeName,
                            const std::string& orientationCode);

// The volume's AC-PC transformation (volume centred mm -> AC-PC mm) alone.
Matrix4 findacpctransform(std::array<double, 3>& radii, const std::string& modelPath, const std::string& volumeName,
                          const std::string& orientationCode);
