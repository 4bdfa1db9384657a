#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../support/landmark_truth.h"
#include "../support/sample_heads.h"
#include "imageio/input_volume.h"
#include "landmarks/acpc_estimation.h"
#include "landmarks/model_file.h"

namespace {

// What a model finds on a head it never saw: moved copies of Colin27 against its AFIDs consensus, with
// tests/models/without-colin27.mdl (the default model's heads and options, Colin27 left out).
struct FoundLandmarks {
    std::array<double, 3> ac;
    std::array<double, 3> pc;
};

FoundLandmarks foundLandmarks(const VolumeEstimate& estimate)
{
    const double length = std::hypot(estimate.pc[0] - estimate.ac[0], estimate.pc[1] - estimate.ac[1]);
    return {volumePointOf(estimate.acpc, {-length / 2.0, 0.0, 0.0}),
            volumePointOf(estimate.acpc, {length / 2.0, 0.0, 0.0})};
}

double angleDegrees(const std::array<double, 3>& fromA, const std::array<double, 3>& toA,
                    const std::array<double, 3>& fromB, const std::array<double, 3>& toB)
{
    double cosine = 0.0;
    for (int axis = 0; axis < 3; axis++) {
        cosine += (toA[axis] - fromA[axis]) * (toB[axis] - fromB[axis]);
    }
    cosine /= distance(fromA, toA) * distance(fromB, toB);
    return std::acos(std::min(1.0, cosine)) * 180.0 / 3.14159265358979323846;
}

// The rotation part of a moved copy's truth record's subject_to_target (copy centred mm -> Colin27's).
std::array<std::array<double, 3>, 3> copyToOriginalRotation(const std::string& stem)
{
    std::ifstream truth(stem + ".json");
    const std::string text((std::istreambuf_iterator<char>(truth)), std::istreambuf_iterator<char>());
    std::size_t at = text.find('[', text.find("\"subject_to_target\""));  // the matrix's own bracket
    std::array<std::array<double, 3>, 3> rotation{};
    for (auto& row : rotation) {
        at = text.find('[', at + 1);
        double shift = 0.0;
        std::sscanf(text.c_str() + at, "[%lf, %lf, %lf, %lf]", &row[0], &row[1], &row[2], &shift);
    }
    return rotation;
}

// The unit normal of Colin27's mid-sagittal plane, fitted through its ten midline AFIDs
// (data/afids_landmarks.csv; RMS 0.20 mm), pointing to the right.
constexpr std::array<double, 3> colinPlaneNormal = {0.99992, -0.00327, 0.01256};

// The angle between the AC-PC frame's left axis as found and as the truth has it, in degrees: the AC and
// PC alone leave the frame free to turn about their line, and this is what says it did not.
double leftAxisErrorDegrees(const VolumeEstimate& estimate, const std::string& stem)
{
    const auto rotation = copyToOriginalRotation(stem);
    double cosine = 0.0;
    for (int axis = 0; axis < 3; axis++) {
        // The true left axis in the copy: the transposed rotation takes Colin27's directions to the copy's.
        double trueLeft = 0.0;
        for (int k = 0; k < 3; k++) {
            trueLeft -= rotation[static_cast<std::size_t>(k)][static_cast<std::size_t>(axis)] *
                        colinPlaneNormal[static_cast<std::size_t>(k)];
        }
        cosine += estimate.acpc[static_cast<std::size_t>(8 + axis)] * trueLeft;  // AC-PC z (left) is acpc's third row
    }
    return std::acos(std::min(1.0, cosine)) * 180.0 / 3.14159265358979323846;
}

struct LandmarkErrors {
    double ac;         // mm
    double pc;         // mm
    double length;     // |found AC-PC distance - true one|, mm
    double direction;  // angle between the found and the true AC->PC direction, degrees
    double leftAxis;   // angle between the found and the true left axis of the AC-PC frame, degrees
};

LandmarkErrors errorsAgainstTruth(const VolumeEstimate& estimate, const std::string& stem, const dim& grid)
{
    const FoundLandmarks found = foundLandmarks(estimate);
    const std::array<double, 3> ac = truthMillimetres(stem, "AC", grid);
    const std::array<double, 3> pc = truthMillimetres(stem, "PC", grid);
    return {distance(found.ac, ac), distance(found.pc, pc), std::abs(distance(found.ac, found.pc) - distance(ac, pc)),
            angleDegrees(found.ac, found.pc, ac, pc), leftAxisErrorDegrees(estimate, stem)};
}

const std::string leftOutModel = std::string(TESSALOID_SOURCE_DIR) + "/tests/models/without-colin27.mdl";

// Limits of the refined landmarks on the three copies below, from their measured errors with the model
// above: positions 0.84-1.32 mm (1 mm of it the consensus's own doubt, below) against 1.5 mm; AC-PC
// length 0.46-0.59 mm against 0.7 mm (levelled: 0.11-0.76 mm): on Colin27 the centre of the PC's
// cross-section lies about 0.4 mm behind where the consensus marks it, at the front of the bundle (on
// ICBM152, whose bundle stands apart from the tectum, 0.1 mm). What the centring brings is that the
// length repeats: within refinedLengthsAgreeMm from copy to copy (levelled: 0.65 mm apart). Direction
// 0.62-1.39 degrees against 2.5, which a one-slice slip of either landmark (about 2 degrees more)
// exceeds. A landmark on the wrong structure misses all of them by far.
constexpr double positionLimitMm = 1.5;
constexpr double lengthLimitMm = 0.7;
constexpr double refinedLengthsAgreeMm = 0.2;
constexpr double directionLimitDegrees = 2.5;
// The left axis (the AC-PC frame's turn about the AC-PC line and about the vertical) within 1.15-2.64
// degrees on these copies and the plausibility tests' heads, levelled or refined, against 3.5.
constexpr double leftAxisLimitDegrees = 3.5;

}  // namespace

TEST(RefinedEstimation, KeepsTheSymmetryPlane)
{
    const std::string stem = sampleMovedHead("refine-colin27-lpi",
                                             "--source Colin27 --seed 31 --rotate 8 -6 12 --shift 6 "
                                             "-4 5 --code LPI --noise 0.02 --bias 0.15");
    const InputVolume volume = readInputVolume(stem + ".hdr", "LPI");
    const LandmarkModel model = readLandmarkModel(leftOutModel);
    const VolumeEstimate levelled = estimateAcpc(volume, model, defaultSearchRadii);
    const VolumeEstimate refined = estimateAcpc(volume, model, defaultSearchRadii, EstimationOptions{true});

    // The levelling turns nothing: the plane stays the one the symmetry search found.
    EXPECT_EQ(refined.tmspFound, levelled.tmspFound);
    for (int row = 0; row < 3; row++) {
        for (int column = 0; column < 3; column++) {
            EXPECT_EQ(refined.tmspLevelled[row * 4 + column], refined.tmspFound[row * 4 + column]);
        }
    }
    EXPECT_EQ(refined.ac[2], 0.0f);
    EXPECT_EQ(refined.pc[2], 0.0f);
}

// The consensus's anterior-posterior coordinate on Colin27 carries about 1 mm of doubt (its frame was
// shifted by a millimetre into that of the file), and every model, whether or not it saw Colin27, finds
// both landmarks about 1 mm behind it. A shift moves AC and PC together, so the AC-PC length and
// direction, which it leaves alone, carry the tight limits; the positions carry limits that allow for it.
TEST(RefinedEstimation, OnAHeadTheModelNeverSawBeatsTheLevelledLandmarks)
{
    const std::vector<std::pair<std::string, std::string>> copies = {
        {"refine-colin27-lpi",
         "--source Colin27 --seed 31 --rotate 8 -6 12 --shift 6 -4 5 --code LPI "
         "--noise 0.02 --bias 0.15"},
        {"refine-colin27-pil",
         "--source Colin27 --seed 32 --rotate -14 5 -7 --shift -5 3 6 --code PIL "
         "--voxel 1.2 1.2 1.5 --noise 0.03 --bias 0.1"},
        {"refine-colin27-asl",
         "--source Colin27 --seed 33 --rotate 18 -8 5 --shift 3 -6 -4 --code ASL "
         "--voxel 1 1 1 --noise 0.02 --bias 0.1"},
    };
    const LandmarkModel model = readLandmarkModel(leftOutModel);
    LandmarkErrors levelledSum{}, refinedSum{};
    double shortestRefined = INFINITY, longestRefined = 0.0;
    for (const auto& [name, options] : copies) {
        SCOPED_TRACE(name);
        const std::string stem = sampleMovedHead(name, options);
        const std::string code = options.substr(options.find("--code ") + 7, 3);
        const InputVolume volume = readInputVolume(stem + ".hdr", code);
        const LandmarkErrors levelled =
            errorsAgainstTruth(estimateAcpc(volume, model, defaultSearchRadii), stem, volume.grid);
        const LandmarkErrors refined = errorsAgainstTruth(
            estimateAcpc(volume, model, defaultSearchRadii, EstimationOptions{true}), stem, volume.grid);
        std::printf("%s levelled: AC %.3f PC %.3f mm, length %.3f mm, direction %.3f deg, left axis %.3f deg\n",
                    name.c_str(), levelled.ac, levelled.pc, levelled.length, levelled.direction, levelled.leftAxis);
        std::printf("%s refined:  AC %.3f PC %.3f mm, length %.3f mm, direction %.3f deg, left axis %.3f deg\n",
                    name.c_str(), refined.ac, refined.pc, refined.length, refined.direction, refined.leftAxis);
        EXPECT_LT(refined.ac, positionLimitMm);
        EXPECT_LT(refined.pc, positionLimitMm);
        EXPECT_LT(refined.length, lengthLimitMm);
        EXPECT_LT(refined.direction, directionLimitDegrees);
        EXPECT_LT(refined.leftAxis, leftAxisLimitDegrees);
        EXPECT_LT(levelled.leftAxis, leftAxisLimitDegrees);
        levelledSum = {levelledSum.ac + levelled.ac, levelledSum.pc + levelled.pc, levelledSum.length + levelled.length,
                       levelledSum.direction + levelled.direction, 0.0};
        refinedSum = {refinedSum.ac + refined.ac, refinedSum.pc + refined.pc, refinedSum.length + refined.length,
                      refinedSum.direction + refined.direction, 0.0};
        shortestRefined = std::min(shortestRefined, refined.length);
        longestRefined = std::max(longestRefined, refined.length);
    }
    EXPECT_LT(refinedSum.direction, levelledSum.direction);
    EXPECT_LT(longestRefined - shortestRefined, refinedLengthsAgreeMm);
}

// The model that never saw Colin27 puts the AC of Colin27 with its lowest 30 mm cut away on another structure (the
// chosen candidate's AC and PC 10.7 mm apart, the other's no better). Searched again from the PC alone, the AC lands
// on the commissure: the pair is plausible and correct, and nothing asks for review.
TEST(Plausibility, AnImplausiblePairIsSearchedAgainFromOneLandmark)
{
    const LandmarkModel model = readLandmarkModel(leftOutModel);
    ASSERT_TRUE(model.ranges.acScore.has_value()) << "the model's ranges were not read";
    const std::string cut = sampleHead("colin-pil-cut");
    const InputVolume volume = readInputVolume(cut + ".hdr", "PIL");
    const VolumeEstimate estimate = estimateAcpc(volume, model, defaultSearchRadii);
    const LandmarkErrors errors = errorsAgainstTruth(estimate, cut, volume.grid);
    std::printf("cut head: AC %.3f PC %.3f mm, length %.3f mm, left axis %.3f deg\n", errors.ac, errors.pc,
                errors.length, errors.leftAxis);
    EXPECT_EQ(estimate.candidatePath, CandidatePath::acFromPc);
    EXPECT_EQ(estimate.frameTurnDegrees, 0.0);
    EXPECT_LT(errors.ac, 2.0);
    EXPECT_LT(errors.pc, 2.0);
    EXPECT_LT(errors.leftAxis, leftAxisLimitDegrees);
    EXPECT_GT(acpcDistanceMm(estimate), model.ranges.acpcLowMm);
    EXPECT_FALSE(estimate.confidence.needsReview);
}

// Colin27 pitched 30 degrees and rolled 15, in 3 mm slices across the mid-sagittal plane with its lowest 30 mm cut
// away: in the plane's own frame no RP candidate, further one or pair searched again from one landmark is
// plausible with the model that never saw Colin27 (AC-PC 37.5 mm, PC score 7076). Searched again in the frame
// turned within the plane, the pair that scores highest is the right one.
TEST(Plausibility, AHeadNoFrameFitsIsSearchedAgainInTurnedFrames)
{
    const LandmarkModel model = readLandmarkModel(leftOutModel);
    const std::string stem = sampleMovedHead("colin27-pitched-thick",
                                             "--source Colin27 --seed 7012 --rotate 30 -15 2.09 --shift 25 -4.45 "
                                             "-13.03 --code ILA --voxel 1 3 1 --cut-bottom 30 --noise 0.0111 "
                                             "--bias 0.15");
    const InputVolume volume = readInputVolume(stem + ".hdr", "ILA");
    const VolumeEstimate estimate = estimateAcpc(volume, model, defaultSearchRadii, {.refine = true});
    const LandmarkErrors errors = errorsAgainstTruth(estimate, stem, volume.grid);
    std::printf("pitched thick-sliced head: AC %.3f PC %.3f mm, length %.3f mm, left axis %.3f deg\n", errors.ac,
                errors.pc, errors.length, errors.leftAxis);
    // Of the turned frames, the one turned by -15 degrees gives the highest-scoring pair, its PC then AC searched
    // again from each other.
    EXPECT_EQ(estimate.frameTurnDegrees, -15.0);
    EXPECT_EQ(estimate.candidatePath, CandidatePath::pcThenAcFromPc);
    EXPECT_LT(errors.ac, 2.0);
    EXPECT_LT(errors.pc, 2.0);
    EXPECT_LT(errors.leftAxis, leftAxisLimitDegrees);
    EXPECT_FALSE(estimate.confidence.needsReview);
}

// When no pair is plausible the choice stands and the result asks for review: here because the ranges ask for an
// AC-PC distance no head has, so far that a landmark searched from the other falls outside the search grid.
TEST(Plausibility, WhenNothingIsPlausibleTheResultNeedsReview)
{
    LandmarkModel model = readLandmarkModel(leftOutModel);
    const std::string moved = sampleHead("colin-tilted");
    const InputVolume volume = readInputVolume(moved + ".hdr", "RAS");
    const VolumeEstimate usual = estimateAcpc(volume, model, defaultSearchRadii);
    EXPECT_FALSE(usual.confidence.needsReview);
    EXPECT_EQ(usual.candidatePath, CandidatePath::chosenCandidate);
    model.ranges.acpcLowMm = 200.0;
    model.ranges.acpcHighMm = 300.0;
    model.ranges.acpcMarginMm = 1.0;
    const VolumeEstimate implausible = estimateAcpc(volume, model, defaultSearchRadii);
    EXPECT_EQ(implausible.candidatePath, CandidatePath::nonePlausible);
    EXPECT_EQ(implausible.frameTurnDegrees, 0.0);  // no turned frame did better: the first search stands
    EXPECT_EQ(implausible.acpc, usual.acpc);
    EXPECT_TRUE(implausible.confidence.needsReview);
    ASSERT_EQ(implausible.confidence.reasons.size(), 1u);
    EXPECT_EQ(implausible.confidence.reasons[0].rfind("AC-PC distance ", 0), 0u);
    EXPECT_NE(implausible.confidence.reasons[0].find(" mm is outside 200\u2013300 mm"), std::string::npos);
}

// The default model judged by the ranges shipped beside it, not by invented ones. A moved copy of Colin27 read
// with its own code gives the right landmarks and no call for review; read with a wrong code (a user's mistake,
// which mirrors or turns the head the search expects), a result each of which the shipped ranges must flag:
// landmarks on other structures, or, for a code that swaps front and back alone, the right landmarks found with
// the head turned half a turn, in an AC-PC frame mirrored left to right, as a mirrored header gives it.
TEST(ShippedRanges, TheRightResultPassesAndWrongOnesAreFlagged)
{
    const LandmarkModel model = readLandmarkModel(std::string(TESSALOID_SOURCE_DIR) + "/models/T1acpc.mdl");
    ASSERT_TRUE(model.ranges.acScore && model.ranges.pcScore && model.ranges.rpScore)
        << "the shipped ranges were not read";
    const std::string moved = sampleHead("colin-tilted");
    struct Reading {
        const char* code;
        bool landmarksRight;
        bool mirrored;  // the frame's left axis the truth's right
    };
    for (const Reading& reading : {Reading{"RAS", true, false}, Reading{"RAI", false, false},
                                   Reading{"RPS", true, true}, Reading{"ARS", false, false}}) {
        SCOPED_TRACE(reading.code);
        const InputVolume volume = readInputVolume(moved + ".hdr", reading.code);
        const VolumeEstimate estimate = estimateAcpc(volume, model, defaultSearchRadii);
        const LandmarkErrors errors = errorsAgainstTruth(estimate, moved, volume.grid);
        std::printf("code %s: AC %.3f PC %.3f mm, left axis %.3f deg, confidence %.3f\n", reading.code, errors.ac,
                    errors.pc, errors.leftAxis, estimate.confidence.value);
        EXPECT_EQ(std::max(errors.ac, errors.pc) < 2.0, reading.landmarksRight);
        if (reading.landmarksRight) {
            EXPECT_LT(reading.mirrored ? 180.0 - errors.leftAxis : errors.leftAxis, leftAxisLimitDegrees);
        }
        EXPECT_EQ(estimate.headerFacesBackwards, reading.mirrored);
        EXPECT_EQ(estimate.confidence.needsReview, std::string(reading.code) != "RAS");
    }
}

// ICBM152's brain with its lowest 57 mm cut away, up to a few millimetres below its commissures, as brain
// masks that stop at the cerebrum leave it: the RP's template, half of it on the missing tissue, scores
// higher on the cortex, and the first pair lands there (AC and PC 16 and 28 mm off, a confidence of 0.50).
// Where the brain lies about that pair gives it away, and the RP sought again about the midpoint the
// brain's shape gives finds the commissures.
TEST(BrainShape, ABrainCutBelowItsCommissuresIsSearchedAgainAboutTheMidpointItsShapeGives)
{
    const LandmarkModel model = readLandmarkModel(std::string(TESSALOID_SOURCE_DIR) + "/models/T1acpc.mdl");
    const std::string cut =
        sampleMovedHead("icbm-cut-57", "--source icbm --seed 5 --rotate 4 -3 5 --cut-bottom 57 --noise 0.01");
    const InputVolume volume = readInputVolume(cut + ".hdr", "RAS");
    const VolumeEstimate estimate = estimateAcpc(volume, model, defaultSearchRadii);
    const LandmarkErrors errors = errorsAgainstTruth(estimate, cut, volume.grid);
    std::printf("cut brain: AC %.3f PC %.3f mm, confidence %.3f\n", errors.ac, errors.pc, estimate.confidence.value);
    EXPECT_TRUE(estimate.rpSoughtFromBrainShape);
    EXPECT_LT(errors.ac, 2.0);
    EXPECT_LT(errors.pc, 2.0);

    // A whole head whose first pair is right is not searched again.
    const std::string whole = sampleHead("colin-tilted");
    EXPECT_FALSE(
        estimateAcpc(readInputVolume(whole + ".hdr", "RAS"), model, defaultSearchRadii).rpSoughtFromBrainShape);
}
