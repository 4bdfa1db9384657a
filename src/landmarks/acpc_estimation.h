#pragma once

#include <array>
#include <optional>
#include <string>

#include "common/dim.h"
#include "imageio/input_volume.h"
#include "landmarks/acpc_transform.h"
#include "landmarks/bundle_centre.h"
#include "landmarks/confidence.h"
#include "landmarks/diagnostic_views.h"
#include "landmarks/model_file.h"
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
    float rpScore = 0.0f;  // the RP's template score on the LR grid
    // false when the AC and PC were searched again from each other, so that the RP no longer placed
    // their regions (landmarks/candidate_search.h)
    bool placedFromRp = true;
};

// Which way the kept candidate was found (landmarks/candidate_search.h): the last resorts are taken for
// few heads, and each is a different reason to look at a result.
enum class CandidatePath {
    chosenCandidate,  // the RP candidate of the higher score, plausible as found
    otherCandidate,   // the other RP candidate, plausible as found
    acFromPc,         // a candidate's AC searched again from its PC
    pcThenAcFromPc,   // its PC searched again from its AC, then the AC from that PC
    pcFromAc,         // its PC searched again from its AC
    furtherRp,        // searched from a further RP candidate (its pair as found or searched again)
    nonePlausible,    // nothing plausible: the first choice stands
};

// Search radii in mm, in the order RP, AC, PC.
using SearchRadii = std::array<double, 3>;

// The radii used when none is given, and in place of one out of range.
inline constexpr SearchRadii defaultSearchRadii = {50.0, 15.0, 15.0};

// How the chosen landmarks become the AC-PC frame.
struct EstimationOptions {
    // false: the AC and PC as detected, on whole voxels of the HR grid, and the plane levelled through
    // them. true: the AC and PC taken onto the plane of the symmetry search and moved within it to the
    // sub-voxel peak of their scores, so the plane stays the symmetry plane and a one-slice slip of a
    // landmark no longer turns it; then each moved, within the plane, to the centre of its bundle's
    // cross-section (landmarks/bundle_centre.h).
    bool refine = false;
    // With refine, whether the AC and PC go on to their bundles' centres; false keeps the sub-voxel peaks
    // (outcome keptForThePair), for a volume whose partner in a pair cannot be centred.
    bool centreOnBundles = true;
};

// What one volume's estimation found. Every matrix is row-major and maps column vectors (x, y, z, 1).
struct VolumeEstimate {
    std::string orientationCode;    // the volume's, as the estimation used it
    dim geometry;                   // the volume's grid as read (sizes, voxel sizes in mm)
    dim hrGrid;                     // the model's HR search grid
    Matrix4 tmspFound{};            // volume centred mm -> PIL mm with the mid-sagittal plane at z = 0
    float planeCorrelation = 0.0f;  // reflection correlation of the volume about that plane
    // the same judged robustly (landmarks/robust_reflection_correlation.h), by which the confidence
    // tells a plane off the midline from a head whose halves differ
    double robustPlaneCorrelation = 0.0;
    Matrix4 tmspLevelled{};  // volume centred mm -> levelled mid-sagittal mm (AC, PC at z = 0)
    Matrix4 acpc{};          // volume centred mm -> AC-PC mm (PIL axes, AC at (-L/2, 0, 0))
    std::array<LandmarkCandidate, 2> candidates{};
    int chosen = 0;  // index into candidates
    CandidatePath candidatePath = CandidatePath::chosenCandidate;
    double frameTurnDegrees = 0.0;        // the in-plane turn of the search frame that gave the landmarks
    bool rpSoughtFromBrainShape = false;  // RP candidates sought about the midpoint the brain's shape gives
    // The head faces the other way than its header says (front and back, and left and right, swapped):
    // its landmarks were found with the frame turned half a turn about the vertical axis.
    bool headerFacesBackwards = false;
    // How the AC and PC were centred on their bundles' cross-sections: present when the options refine.
    std::optional<BundleCentring> acCentring;
    std::optional<BundleCentring> pcCentring;
    LandmarkPoint ac{};  // the chosen landmarks in levelled mid-sagittal mm
    LandmarkPoint pc{};
    LandmarkPoint rp{};
    Confidence confidence;  // how far the result can be trusted (landmarks/confidence.h)
    StageSeconds seconds;   // time spent in each stage of this volume's estimation
    DiagnosticViews views;  // the diagnostic slices and their marks, for the "-D" images and the QC picture
};

// Replaces, in the caller's array, a radius (mm, order RP, AC, PC) that is not greater than 0 or
// exceeds its limit (200 for RP, 100 for AC and PC) by its default (50, 15, 15). The limits stay.
void validateSearchRadii(SearchRadii& radii);

// A candidate's AC + PC score total, summed in double.
double scoreSum(const LandmarkCandidate& candidate);

// Index of the candidate to keep: 0 when its AC + PC score total (summed in double) is strictly
// greater than candidate 1's, else 1, so that a tie goes to the second candidate.
int chooseRPCandidate(const std::array<LandmarkCandidate, 2>& candidates);

// The whole estimation for one volume read by readInputVolume: the mid-sagittal plane, the RP
// candidates with the PC and AC searched from each, the levelled plane, the AC-PC transformation,
// the diagnostic views, and the time of each stage. Radii out of range are replaced as
// validateSearchRadii does. Pure: it prints nothing, writes nothing and reads no process-wide state,
// so several estimations may run at once on different threads with one model. Throws Failure
// (exit 1), naming the volume, for a volume without head, a plane or transformation that is not
// finite, candidates that all score 0, and an AC and PC that leave the AC-PC line without direction.
VolumeEstimate estimateAcpc(const InputVolume& volume, const LandmarkModel& model, SearchRadii radii,
                            const EstimationOptions& options = {});

// AC-PC distance in mm, from the levelled AC and PC (which share z = 0 up to rounding).
double acpcDistanceMm(const VolumeEstimate& estimate);
