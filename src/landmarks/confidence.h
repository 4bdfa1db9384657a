#pragma once

#include <optional>
#include <string>
#include <vector>

#include "landmarks/brain_above_line.h"
#include "landmarks/model_file.h"
#include "landmarks/plausible_ranges.h"

// How far a result can be trusted, from what its run measured. Each measure gets a support: 1 where
// correct results usually are, 0.5 at the edge of what correct results reached, falling to 0 as far
// again beyond; `value` is the smallest support, and a result whose value lies below 0.5 needs review,
// each measure below 0.5 giving its reason in words.
//   - AC-PC distance: support 1 within the model's range, 0.5 at the margin outside it;
//   - AC, PC and RP detection scores (for a model with its ranges): 1 at the typical score of correct
//     results, 0.5 at the lowest;
//   - the RP's offset from its place between the AC and PC: 1 up to the typical offset, 0.5 at the
//     largest correct results reached;
//   - the robust reflection correlation about the mid-sagittal plane found
//     (landmarks/robust_reflection_correlation.h), by levels of anatomy rather than of the model: 1 at
//     the typical value of right results, 0.5 at the lowest they reached (less a margin);
//   - the two RP candidates: when they put the AC or PC more than 3 mm apart, the chosen one must lead
//     by a clear share of the score (support 1 at a lead of 10 %, 0.5 at 2 %);
//   - where the brain above the AC-PC line is centred (landmarks/brain_above_line.h), by levels of
//     anatomy rather than of the model: 1 within those of correct results, 0.5 at their edges; 0 when
//     almost none of the brain lies above the line;
//   - the volume's coarsest voxel dimension: 1 up to 3 mm, 0.5 at 4 mm, 0 at 5 mm, since landmarks a few
//     millimetres across are not placed to the millimetre from thicker slices;
//   - on a scan fine enough to show them, a bundle whose bright cross-section was not found near the AC
//     or PC: support 0.4, as that landmark may not lie on its commissure;
//   - a head that faces backwards in its header: support 0.4, as a header that swapped front and back
//     alone mirrors the head, and which side is left cannot be told from a brain's near symmetry.
struct Confidence {
    double value = 1.0;
    bool needsReview = false;
    std::vector<std::string> reasons;
};

// What judgeResult reads of a run.
struct MeasuredResult {
    double acpcDistanceMm = 0.0;
    double acScore = 0.0;
    double pcScore = 0.0;
    double rpScore = 0.0;
    double robustPlaneCorrelation = 0.0;  // about the plane found (landmarks/robust_reflection_correlation.h)
    // rpOffsetMm below; none for a pair whose regions the RP did not place
    std::optional<double> rpOffsetMm;
    // The two RP candidates: how far apart they put the AC and PC (the larger, mm), and the chosen
    // candidate's score sum against the other's.
    double candidatesApartMm = 0.0;
    double chosenScoreSum = 0.0;
    double otherScoreSum = 0.0;
    // none where the brain above the line reaches the edge of the volume or window
    std::optional<BrainAboveLine> brainAboveLine;
    double largestVoxelMm = 1.0;  // the volume's coarsest voxel dimension
    // On a scan fine enough to show them, no bright cross-section of the bundle near the AC or PC found
    // (landmarks/bundle_centre.h).
    bool acCrossSectionUnclear = false;
    bool pcCrossSectionUnclear = false;
    // Found with the head turned half a turn about the vertical, as it faces backwards in its header.
    bool headerFacesBackwards = false;
};

Confidence judgeResult(const MeasuredResult& result, const PlausibleRanges& ranges);

// Whether the brain lies about an AC-PC line as it does about right results' (support 0.5 or more).
bool brainLiesAsAboutRightResults(const BrainAboveLine& brain);

// The support of an AC-PC distance: 1 within the ranges' distances, 0.5 at their margin outside, 0 at
// twice the margin. A distance whose support is 0.5 or more is plausible: it does not call for review.
double distanceSupport(double acpcDistanceMm, const PlausibleRanges& ranges);

// The support of an AC or PC detection score against its levels: 1 without levels, as a model without
// its ranges cannot judge its scores.
double scoreSupport(double score, const std::optional<ReviewLevels>& levels);

// How far (mm) the RP lies from the point where the model places it between the AC and PC: the point
// that divides the AC-PC segment as the model's AC and PC offsets from the RP do (its middle for a
// model whose offsets give no division). Points in one frame of mm, any rigid one.
double rpOffsetMm(const float* ac, const float* pc, const float* rp, const model_file_tail& tail);

// The support of that offset: 1 up to the ranges' typical offset, 0.5 at their review level, 0 as far
// again beyond; plausible from 0.5, as for the distance.
double rpOffsetSupport(double offsetMm, const PlausibleRanges& ranges);
