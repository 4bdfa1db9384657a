#include "landmarks/acpc_estimation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "common/failure.h"
#include "landmarks/brain_above_line.h"
#include "landmarks/candidate_search.h"
#include "landmarks/detectors.h"
#include "landmarks/finish_from_landmarks.h"
#include "landmarks/head_mask.h"
#include "landmarks/model_file.h"
#include "landmarks/robust_reflection_correlation.h"
#include "landmarks/subvoxel_peak.h"
#include "msp/mid_sagittal_plane.h"
#include "resample/resize.h"
#include "resample/reslice.h"

namespace {

constexpr SearchRadii largestRadii = {200.0, 100.0, 100.0};  // mm, themselves allowed
// The two RP candidates every volume searches from, and three more for a volume where neither gives a
// plausible AC and PC.
constexpr int rpCandidatesSought = 5;
// In-plane turns (degrees) of the search frame tried when no candidate is plausible.
constexpr std::array<double, 4> pitchRetriesDegrees = {15.0, -15.0, 30.0, -30.0};
// The radius (mm) of the RP cylinder about the AC-PC midpoint the brain's shape gives.
constexpr double brainPlacedRpRadiusMm = 20.0;
// A result whose AC and PC scores add up to less than this share of their typical levels' sum is searched
// with the head turned half a turn too: heads facing the way their header says score 0.96-1.02 of it
// (whole adult heads; adult brains without skull from 0.90, children's brains from 0.85), heads facing
// backwards 0.66-0.81.
constexpr double facingCheckShare = 0.95;
// The turned head is kept when its AC and PC score sum exceeds the first one's by this factor: turned
// heads that faced backwards in their header scored 1.2-1.5 times as much, those that faced forwards less.
constexpr double backFacingLead = 1.1;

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

// The landmark search in one in-plane turn of the mid-sagittal frame: the volume and its head mask on
// the search grids, the RP candidates and the AC and PC of each, and the candidate kept.
struct FrameSearch {
    double turnDegrees = 0.0;  // the frame's in-plane turn from the mid-sagittal plane's own
    Matrix4 tmsp{};            // volume centred mm -> this frame's mid-sagittal mm
    std::vector<short> hrImage;
    std::vector<unsigned char> rpDisc;
    std::array<LandmarkCandidate, 2> candidates{};
    std::array<SearchedRegions, 2> regions;
    CandidateChoice choice;
};

// The cylinder (HR grid mm of the frame, radius mm) in which RP candidates are sought.
struct RpCylinder {
    std::array<float, 2> centre;
    double radius;
};

FrameSearch searchInFrame(const Matrix4& tmsp, const InputVolume& input, const std::vector<short>& headMask,
                          const LandmarkModel& model, const SearchRadii& radii, const RpCylinder& rpCylinder)
{
    const dim hr = hrGrid(model.header);
    const dim lr = lrGrid(model.header);
    FrameSearch found;
    found.tmsp = tmsp;
    // The mid-sagittal plane becomes the middle slice of the search grids.
    found.hrImage = resampleOntoGrid(input.voxels.data(), input.grid, hr, tmsp);
    const std::vector<short> lrImage = resizeXYZ(found.hrImage.data(), hr, lr);
    std::vector<short> hrMask = resampleOntoGrid(headMask.data(), input.grid, hr, tmsp);
    // Also cuts the HR mask down to the RP search cylinder.
    found.rpDisc = expandMask(hrMask.data(), hr, rpCylinder.centre.data(), rpCylinder.radius);
    const std::vector<short> lrMask = resizeXYZ(hrMask.data(), hr, lr);

    const TemplateOffsets& rpTemplate = model.rpOffsets;
    const std::vector<RpCandidate> rps = detectRP(rpCandidatesSought, model, lrImage.data(), lrMask.data(),
                                                  rpTemplate.di.data(), rpTemplate.dj.data(), rpTemplate.dk.data());
    const LandmarkSearch search{model, hr, found.hrImage, radii[1], radii[2]};
    for (std::size_t c = 0; c < found.candidates.size(); c++) {
        found.candidates[c] = searchFromRp(rps[c], search, found.regions[c]);
    }
    found.choice = choosePlausibleCandidate(found.candidates, found.regions, {rps.begin() + 2, rps.end()}, search);
    return found;
}

double chosenScoreSum(const FrameSearch& search)
{
    return scoreSum(search.candidates[static_cast<std::size_t>(search.choice.index)]);
}

// The search frame turned by `degrees` about one of its axes (unit vectors of the grids' frame), through
// the grids' centre.
Matrix4 turnedAbout(const Matrix4& tmsp, double degrees, const std::array<float, 3>& axis)
{
    Matrix4 turn{};
    rotate(turn.data(), static_cast<float>(degrees * std::numbers::pi / 180.0), axis[0], axis[1], axis[2]);
    Matrix4 turned{};
    multi(turn.data(), 4, 4, tmsp.data(), 4, 4, turned.data());
    return turned;
}

// About the plane's normal the frame turns within the mid-sagittal plane: the same plane, the head's pitch
// on the grids changed. About the inferior axis by half a turn, front and back, and left and right, swap,
// and the plane stays the middle slice.
constexpr std::array<float, 3> planeNormalAxis = {0.0f, 0.0f, 1.0f};
constexpr std::array<float, 3> inferiorAxis = {0.0f, 1.0f, 0.0f};

// What the run measured that tells how far its result can be trusted.
Confidence judgeEstimate(const VolumeEstimate& estimate, const LandmarkModel& model,
                         const std::optional<BrainAboveLine>& brainAboveLine)
{
    const LandmarkCandidate& chosen = estimate.candidates[static_cast<std::size_t>(estimate.chosen)];
    const LandmarkCandidate& other = estimate.candidates[static_cast<std::size_t>(1 - estimate.chosen)];
    MeasuredResult measured;
    measured.acpcDistanceMm = acpcDistanceMm(estimate);
    measured.acScore = chosen.acScore;
    measured.pcScore = chosen.pcScore;
    measured.rpScore = chosen.rpScore;
    measured.robustPlaneCorrelation = estimate.robustPlaneCorrelation;
    if (chosen.placedFromRp) {
        measured.rpOffsetMm = rpOffsetMm(estimate.ac.data(), estimate.pc.data(), estimate.rp.data(), model.tail);
    }
    measured.candidatesApartMm = std::max(distanceMm(chosen.ac, other.ac), distanceMm(chosen.pc, other.pc));
    measured.chosenScoreSum = scoreSum(chosen);
    measured.otherScoreSum = scoreSum(other);
    measured.brainAboveLine = brainAboveLine;
    measured.largestVoxelMm = std::max({estimate.geometry.dx, estimate.geometry.dy, estimate.geometry.dz});
    const auto unclear = [](const std::optional<BundleCentring>& centring) {
        return centring && centring->outcome == CentringOutcome::noClearBundle;
    };
    measured.acCrossSectionUnclear = unclear(estimate.acCentring);
    measured.pcCrossSectionUnclear = unclear(estimate.pcCentring);
    measured.headerFacesBackwards = estimate.headerFacesBackwards;
    return judgeResult(measured, model.ranges);
}

// The estimate's landmarks, levelled plane and AC-PC transformation from the candidate a search kept,
// and the confidence in them; returns where the brain lies about them.
std::optional<BrainAboveLine> completeFromSearch(VolumeEstimate& estimate, const FrameSearch& found,
                                                 const InputVolume& input, const std::vector<short>& headMask,
                                                 const LandmarkModel& model, const EstimationOptions& options)
{
    estimate.tmspFound = found.tmsp;
    estimate.candidates = found.candidates;
    estimate.chosen = found.choice.index;
    estimate.candidatePath = found.choice.path;
    estimate.frameTurnDegrees = found.turnDegrees;
    const std::vector<short>& hrImage = found.hrImage;
    const std::array<LandmarkCandidate, 2>& candidates = estimate.candidates;
    const LandmarkCandidate& chosen = candidates[estimate.chosen];
    if (scoreSum(chosen) == 0.0) {
        throw Failure("\nError: no AC and PC could be found in " + input.name + ": no candidate matched the model.\n\n",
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
        if (options.centreOnBundles) {
            estimate.acCentring = centreOnBundle(estimate.ac.data(), Landmark::AC, input, found.tmsp);
            estimate.pcCentring = centreOnBundle(estimate.pc.data(), Landmark::PC, input, found.tmsp);
        } else {
            estimate.acCentring = estimate.pcCentring = BundleCentring{CentringOutcome::keptForThePair, 0.0};
        }
    }
    finishFromLandmarks(estimate, input.name, {"found in", ""});
    const std::optional<BrainAboveLine> brain = brainAboveLine(input, estimate.acpc, headMask);
    estimate.confidence = judgeEstimate(estimate, model, brain);
    return brain;
}

// The estimate from one starting frame of the mid-sagittal plane, the search that gave it, and where
// the brain lies about its AC-PC line.
struct FacingEstimate {
    VolumeEstimate estimate;
    FrameSearch found;
    std::optional<BrainAboveLine> brain;

    bool liesAsRightResults() const { return brain && brainLiesAsAboutRightResults(*brain); }
};

// Whether a head's result leaves room for it to face the other way than its header says: it needs
// review, or its AC and PC match the templates less well than right results typically do; without the
// model's levels, always.
bool mayFaceBackwards(const FacingEstimate& facing, const PlausibleRanges& ranges)
{
    if (!ranges.acScore || !ranges.pcScore) {
        return true;
    }
    return facing.estimate.confidence.needsReview ||
           chosenScoreSum(facing.found) < facingCheckShare * (ranges.acScore->typical + ranges.pcScore->typical);
}

FacingEstimate estimateFromFrame(VolumeEstimate unfinished, const Matrix4& start, bool turnedHalf,
                                 const InputVolume& input, const std::vector<short>& headMask,
                                 const LandmarkModel& model, const SearchRadii& radii, const EstimationOptions& options)
{
    unfinished.headerFacesBackwards = turnedHalf;
    const RpCylinder modelCylinder{{model.tail.RPcenter[0], model.tail.RPcenter[1]}, radii[0]};
    FacingEstimate facing{unfinished, searchInFrame(start, input, headMask, model, radii, modelCylinder), {}};
    FrameSearch& found = facing.found;
    // A head pitched beyond the turns of the model's templates, or thick-sliced across the plane, may give
    // no plausible pair: the search is made again with the frame turned in the plane each way, and of the
    // plausible results the one whose AC and PC score highest is taken (a landmark on another structure
    // can be plausible in one turn, and scores less than the landmark in another).
    if (!found.choice.plausible) {
        std::optional<FrameSearch> best;
        for (const double degrees : pitchRetriesDegrees) {
            FrameSearch turned = searchInFrame(turnedAbout(start, degrees, planeNormalAxis), input, headMask, model,
                                               radii, modelCylinder);
            turned.turnDegrees = degrees;
            if (turned.choice.plausible && (!best || chosenScoreSum(turned) > chosenScoreSum(*best))) {
                best = std::move(turned);
            }
        }
        if (best) {
            found = std::move(*best);
        }
    }
    facing.brain = completeFromSearch(facing.estimate, found, input, headMask, model, options);
    // Landmarks that lie elsewhere in the brain than the AC and PC do came from an RP found elsewhere: the
    // search is made once more with the RP sought only about the place the brain's own shape gives the
    // AC-PC midpoint, and its result kept if the brain lies about it as it does about right results.
    if (facing.brain && !facing.liesAsRightResults()) {
        if (const std::optional<std::array<float, 2>> middle = levelAcpcMidpointFromBrain(input, start, headMask)) {
            FrameSearch placed = searchInFrame(start, input, headMask, model, radii, {*middle, brainPlacedRpRadiusMm});
            if (placed.choice.plausible) {
                try {
                    VolumeEstimate again = unfinished;
                    const std::optional<BrainAboveLine> againBrain =
                        completeFromSearch(again, placed, input, headMask, model, options);
                    if (againBrain && brainLiesAsAboutRightResults(*againBrain)) {
                        again.rpSoughtFromBrainShape = true;
                        facing.estimate = std::move(again);
                        facing.found = std::move(placed);
                        facing.brain = againBrain;
                    }
                } catch (const Failure&) {
                    // No usable landmarks from this search: the first result stands.
                }
            }
        }
    }
    return facing;
}
}  // namespace

double acpcDistanceMm(const VolumeEstimate& estimate) { return distanceMm(estimate.ac, estimate.pc); }

double scoreSum(const LandmarkCandidate& candidate)
{
    return static_cast<double>(candidate.acScore) + static_cast<double>(candidate.pcScore);
}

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
    return scoreSum(candidates[0]) > scoreSum(candidates[1]) ? 0 : 1;
}

VolumeEstimate estimateAcpc(const InputVolume& input, const LandmarkModel& model, SearchRadii radii,
                            const EstimationOptions& options)
{
    StageClock clock;
    validateSearchRadii(radii);

    const dim hr = hrGrid(model.header);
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
    estimate.robustPlaneCorrelation = robustReflectionCorrelation(volume.data(), geometry, estimate.tmspFound);

    int headVoxels = 0;
    const std::optional<std::vector<short>> headMask =
        thresholdImageOtsu(volume.data(), static_cast<int>(volume.size()), headVoxels);
    if (!headMask || headVoxels == 0) {
        throw Failure("\nError: no head could be found in " + volumeName + ": its intensities give no head mask.\n\n",
                      exitFailure);
    }
    FacingEstimate facing =
        estimateFromFrame(estimate, estimate.tmspFound, false, input, *headMask, model, radii, options);
    // A header whose front and back are swapped (a scanner frame written half a turn about the vertical,
    // as when one program's LPS axes are stored as RAS) shows the head facing backwards, and the templates
    // match other structures, less well than they match the AC and PC. The head is searched turned half a
    // turn too, and that facing kept when its AC and PC match clearly better.
    if (mayFaceBackwards(facing, model.ranges)) {
        try {
            FacingEstimate back = estimateFromFrame(estimate, turnedAbout(estimate.tmspFound, 180.0, inferiorAxis),
                                                    true, input, *headMask, model, radii, options);
            if (back.found.choice.plausible &&
                chosenScoreSum(back.found) > backFacingLead * chosenScoreSum(facing.found)) {
                facing = std::move(back);
            }
        } catch (const Failure&) {
            // Nothing matched the model in the turned head: the head faces as its header says.
        }
    }
    estimate = std::move(facing.estimate);
    const FrameSearch& found = facing.found;
    estimate.seconds.detection = clock.lap();

    estimate.views = diagnosticViews(found.regions[estimate.chosen].ac.data(), found.regions[estimate.chosen].pc.data(),
                                     found.rpDisc.data(), estimate.ac.data(), estimate.pc.data(), estimate.rp.data(),
                                     hr, geometry, volume.data(), estimate.tmspLevelled.data());
    estimate.seconds.writing = clock.lap();
    return estimate;
}
