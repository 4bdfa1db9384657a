#include "landmarks/acpc_estimation.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "common/failure.h"
#include "landmarks/candidate_search.h"
#include "landmarks/detectors.h"
#include "landmarks/head_mask.h"
#include "landmarks/model_file.h"
#include "landmarks/subvoxel_peak.h"
#include "msp/mid_sagittal_plane.h"
#include "resample/resize.h"
#include "resample/reslice.h"

namespace {

constexpr SearchRadii largestRadii = {200.0, 100.0, 100.0};  // mm, themselves allowed
// The two RP candidates every volume searches from, and three more for a volume where neither gives a
// plausible AC and PC.
constexpr int rpCandidatesSought = 5;

// The volume (centred mm) resampled onto a search grid; Tmsp maps the volume into that grid's space.
std::vector<short> resampleOntoGrid(const short* volume, const dim& volumeGrid, const dim& grid, const Matrix4& Tmsp)
{
    // The reslicer maps each grid position back into the volume and overwrites its matrix.
    Matrix4 gridToVolume = inv4(Tmsp.data());
    return resliceImage(volume, volumeGrid, grid, gridToVolume.data(), interpolationTrilinear);
}

void requireFinite(const Matrix4& matrix, const std::string& volumeName)
{
    if (!allFinite(matrix.data(), 16)) {
        throw Failure(
            "\nError: the transformation found for " + volumeName + " is not finite; no transformation is written.\n\n",
            exitFailure);
    }
}

void requireAcpcDirection(const LandmarkPoint& ac, const LandmarkPoint& pc, int secondAxis,
                          const std::string& volumeName)
{
    if (!acpcLineHasDirection(ac, pc, secondAxis)) {
        throw Failure("\nError: the AC and PC found in " + volumeName +
                          " coincide in the mid-sagittal plane, so the AC-PC line has no direction.\n\n",
                      exitFailure);
    }
}

// What the run measured that tells how far its result can be trusted.
Confidence judgeEstimate(const VolumeEstimate& estimate, const LandmarkModel& model)
{
    const LandmarkCandidate& chosen = estimate.candidates[static_cast<std::size_t>(estimate.chosen)];
    const LandmarkCandidate& other = estimate.candidates[static_cast<std::size_t>(1 - estimate.chosen)];
    MeasuredResult measured;
    measured.acpcDistanceMm = acpcDistanceMm(estimate);
    measured.acScore = chosen.acScore;
    measured.pcScore = chosen.pcScore;
    measured.planeCorrelation = estimate.planeCorrelation;
    if (chosen.placedFromRp) {
        measured.rpOffsetMm = rpOffsetMm(estimate.ac.data(), estimate.pc.data(), estimate.rp.data(), model.tail);
    }
    measured.candidatesApartMm = std::max(distanceMm(chosen.ac, other.ac), distanceMm(chosen.pc, other.pc));
    measured.chosenScoreSum = static_cast<double>(chosen.acScore) + static_cast<double>(chosen.pcScore);
    measured.otherScoreSum = static_cast<double>(other.acScore) + static_cast<double>(other.pcScore);
    return judgeResult(measured, model.ranges);
}

}  // namespace

double acpcDistanceMm(const VolumeEstimate& estimate) { return distanceMm(estimate.ac, estimate.pc); }

void validateSearchRadii(SearchRadii& radii)
{
    for (std::size_t landmark = 0; landmark < radii.size(); landmark++) {
        if (!(radii[landmark] > 0.0) || radii[landmark] > largestRadii[landmark]) {
            radii[landmark] = defaultSearchRadii[landmark];
        }
    }
}

int chooseRPCandidate(const std::array<LandmarkCandidate, 2>& candidates)
{
    const double first = static_cast<double>(candidates[0].acScore) + static_cast<double>(candidates[0].pcScore);
    const double second = static_cast<double>(candidates[1].acScore) + static_cast<double>(candidates[1].pcScore);
    return first > second ? 0 : 1;
}

VolumeEstimate estimateAcpc(const InputVolume& input, const LandmarkModel& model, SearchRadii radii,
                            const EstimationOptions& options)
{
    StageClock clock;
    validateSearchRadii(radii);
    const double rpRadius = radii[0];
    const double acRadius = radii[1];
    const double pcRadius = radii[2];

    const model_file_tail& tail = model.tail;
    const dim hr = hrGrid(model.header);
    const dim lr = lrGrid(model.header);
    const TemplateOffsets& rpTemplate = model.rpOffsets;
    const std::string& volumeName = input.name;
    const std::vector<short>& volume = input.voxels;

    VolumeEstimate estimate;
    estimate.orientationCode = input.orientationCode;
    estimate.hrGrid = hr;
    estimate.geometry = input.grid;
    const dim& geometry = estimate.geometry;

    estimate.planeCorrelation = computeTmsp(input.orientationCode, volume.data(), geometry, estimate.tmspFound.data());
    requireFinite(estimate.tmspFound, volumeName);
    estimate.seconds.planeSearch = clock.lap();

    // The mid-sagittal plane becomes the middle slice of the search grids.
    const std::vector<short> hrImage = resampleOntoGrid(volume.data(), geometry, hr, estimate.tmspFound);
    const std::vector<short> lrImage = resizeXYZ(hrImage.data(), hr, lr);

    int headVoxels = 0;
    const std::optional<std::vector<short>> headMask =
        thresholdImageOtsu(volume.data(), static_cast<int>(volume.size()), headVoxels);
    if (!headMask || headVoxels == 0) {
        throw Failure("\nError: no head could be found in " + volumeName + ": its intensities give no head mask.\n\n",
                      exitFailure);
    }
    std::vector<short> hrMask = resampleOntoGrid(headMask->data(), geometry, hr, estimate.tmspFound);
    // Also cuts the HR mask down to the RP search cylinder.
    const std::vector<unsigned char> rpDisc = expandMask(hrMask.data(), hr, tail.RPcenter, rpRadius);
    const std::vector<short> lrMask = resizeXYZ(hrMask.data(), hr, lr);

    const std::vector<LandmarkPoint> rps = detectRP(rpCandidatesSought, model, lrImage.data(), lrMask.data(),
                                                    rpTemplate.di.data(), rpTemplate.dj.data(), rpTemplate.dk.data());
    const LandmarkSearch search{model, hr, hrImage, acRadius, pcRadius};
    std::array<LandmarkCandidate, 2>& candidates = estimate.candidates;
    std::array<SearchedRegions, 2> regions;
    for (std::size_t c = 0; c < candidates.size(); c++) {
        candidates[c] = searchFromRp(rps[c], search, regions[c]);
    }
    estimate.chosen = choosePlausibleCandidate(candidates, regions, {rps.begin() + 2, rps.end()}, search);
    const LandmarkCandidate& chosen = candidates[estimate.chosen];
    if (static_cast<double>(chosen.acScore) + static_cast<double>(chosen.pcScore) == 0.0) {
        throw Failure("\nError: no AC and PC could be found in " + volumeName + ": no candidate matched the model.\n\n",
                      exitFailure);
    }

    estimate.tmspLevelled = estimate.tmspFound;
    estimate.ac = chosen.ac;
    estimate.pc = chosen.pc;
    estimate.rp = chosen.rp;
    if (options.refine) {
        // The RP lies on the middle slice already; with the AC and PC there too the levelling below
        // turns nothing.
        refineOnPlane(estimate.ac.data(), model, Landmark::AC, hrImage.data());
        refineOnPlane(estimate.pc.data(), model, Landmark::PC, hrImage.data());
    }
    requireAcpcDirection(estimate.ac, estimate.pc, 2, volumeName);
    levelAcrossMidSagittalPlane(estimate.tmspLevelled, estimate.ac, estimate.pc, estimate.rp);
    centreOnMidSagittalPlane(estimate.tmspLevelled, estimate.ac, estimate.pc, estimate.rp);
    requireAcpcDirection(estimate.ac, estimate.pc, 1, volumeName);
    requireFinite(estimate.tmspLevelled, volumeName);

    estimate.seconds.detection = clock.lap();

    estimate.views = diagnosticViews(regions[estimate.chosen].ac.data(), regions[estimate.chosen].pc.data(),
                                     rpDisc.data(), estimate.ac.data(), estimate.pc.data(), estimate.rp.data(), hr,
                                     geometry, volume.data(), estimate.tmspLevelled.data());
    estimate.seconds.writing = clock.lap();

    ACPCtransform(estimate.acpc.data(), estimate.tmspLevelled.data(), estimate.ac.data(), estimate.pc.data());
    requireFinite(estimate.acpc, volumeName);
    estimate.confidence = judgeEstimate(estimate, model);
    estimate.seconds.detection += clock.lap();
    return estimate;
}

Matrix4 findacpctransform(const InputVolume& volume, const LandmarkModel& model, SearchRadii radii)
{
    return estimateAcpc(volume, model, radii).acpc;
}
