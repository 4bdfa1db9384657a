#include "landmarks/confidence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "landmarks/bundle_centre.h"

namespace {

// Candidates that agree within this distance make the choice between them of no consequence.
constexpr double candidatesAgreeMm = 3.0;
// The chosen candidate's lead over the other, as a share of its score sum: typical, and the review edge.
constexpr ReviewLevels candidateLead = {0.02, 0.10};

// Levels of a measure that is right between `low` and `high`: support 1 there, 0.5 at the edges outside.
struct TwoSidedLevels {
    double lowEdge;
    double low;
    double high;
    double highEdge;
};

// Where the brain above the AC-PC line is centred, over the square root of its area (brain_above_line.h).
// On 59 right results (30 IXI heads, 6 adult brains without skull, moved, cut and thick-sliced copies of
// Colin27 and ICBM152, a child of 24 months, an adult brain cut 10 and 20 mm below the line) it lay
// 0.003-0.105 behind the midpoint and 0.31-0.35 above the line; on 20 wrong ones (children's brains whose
// landmarks land in the cortex or white matter, an adult brain cut 10 mm below, heads read with a wrong
// orientation code) 0.280 or more behind or 0.184 or more in front, but for one mirrored front to back
// and one the volume's edge cuts (both flagged by other measures).
constexpr TwoSidedLevels brainCentreAhead = {-0.19, -0.13, 0.02, 0.09};
constexpr TwoSidedLevels brainCentreHeight = {0.24, 0.28, 0.38, 0.42};
// Less of the brain than a share of the whole above the line (besides smallestBrainAboveMm2) puts the line
// near its top.
constexpr double smallestBrainAboveShare = 0.05;
// The robust reflection correlation about the plane found (landmarks/robust_reflection_correlation.h): levels
// of anatomy, not of the model, set as the model's levels are (the median of right results typical, their
// lowest less half its way to the median the edge) on the 30 IXI heads and the two templates, 0.874-0.972
// with median 0.939. Right results elsewhere stay above the edge: adult brains without skull 0.850-0.882,
// children's brains 0.93-0.99, copies with 2 x 2 x 3 mm voxels, one side of the field of view cut away or a
// lesion 30-60 mm across on one side 0.872-0.975 (where the plain correlation fell to 0.88). Planes turned
// by 10 degrees or moved by 8 mm from the found ones fall to 0.48-0.92, all but 15 of 516 on adult heads
// below the edge (14 of those on the copies of one head turned about its front-back axis, one at 0.842),
// and two planes a cut face pulled 11 and 16 degrees off lie at 0.82.
constexpr ReviewLevels planeSymmetry = {0.84, 0.94};
// Voxels up to 3 mm along every axis are usual; from 4 mm slices the AC and PC, bundles of 2-5 mm,
// blur into their surroundings.
constexpr UpperReviewLevels voxelSizeMm = {3.0, 4.0};
// Every right adult result on scans of 1.6 mm or finer showed both cross-sections; children under a year
// and landmarks off their commissures may not.
constexpr double unclearCrossSectionSupport = 0.4;
// A head found turned half a turn: its AC and PC are right, its left and right may be mirrored.
constexpr double headerFacesBackwardsSupport = 0.4;

// 1 at or above `typical`, 0.5 at `reviewBelow`, 0 as far again below; linear between.
double support(double value, const ReviewLevels& levels)
{
    const double step = levels.typical - levels.reviewBelow;
    return std::clamp(1.0 - 0.5 * (levels.typical - value) / step, 0.0, 1.0);
}

std::string formatted(const char* format, double first, double second = 0.0, double third = 0.0)
{
    char text[200];
    std::snprintf(text, sizeof text, format, first, second, third);
    return text;
}

// The same for a measure that is better the smaller it is.
double supportBelow(double value, const UpperReviewLevels& levels)
{
    const double step = levels.reviewAbove - levels.typical;
    return std::clamp(1.0 - 0.5 * (value - levels.typical) / step, 0.0, 1.0);
}

// Whether so little of the brain lies above the line that the line runs near the brain's top.
bool lineNearTopOfBrain(const BrainAboveLine& brain)
{
    return brain.areaMm2 < smallestBrainAboveMm2 || brain.areaMm2 < smallestBrainAboveShare * brain.wholeAreaMm2;
}

double twoSidedSupport(double value, const TwoSidedLevels& levels)
{
    if (value < levels.low) {
        return support(value, {levels.lowEdge, levels.low});
    }
    return value > levels.high ? supportBelow(value, {levels.high, levels.highEdge}) : 1.0;
}

std::string brainCentreAheadReason(double ahead)
{
    return formatted("the brain above the AC-PC line is centred %.0f %% of its size ", 100.0 * std::fabs(ahead)) +
           (ahead < 0.0 ? "behind" : "in front of") +
           formatted(" the AC-PC midpoint (correct results %.0f %% behind to %.0f %% in front)",
                     -100.0 * brainCentreAhead.lowEdge, 100.0 * brainCentreAhead.highEdge);
}

}  // namespace

double rpOffsetMm(const float* ac, const float* pc, const float* rp, const model_file_tail& tail)
{
    // The model puts the AC |ACalong| before the RP and the PC |PCoffset| after it.
    const double before = std::fabs(static_cast<double>(tail.ACalong));
    const double after = std::hypot(static_cast<double>(tail.PCoffset[0]), static_cast<double>(tail.PCoffset[1]));
    const double share = before + after > 0.0 ? before / (before + after) : 0.5;
    double squares = 0.0;
    for (int axis = 0; axis < 3; axis++) {
        const double expected = ac[axis] + share * (static_cast<double>(pc[axis]) - ac[axis]);
        squares += (rp[axis] - expected) * (rp[axis] - expected);
    }
    return std::sqrt(squares);
}

double scoreSupport(double score, const std::optional<ReviewLevels>& levels)
{
    return levels ? support(score, *levels) : 1.0;
}

double rpOffsetSupport(double offsetMm, const PlausibleRanges& ranges)
{
    return supportBelow(offsetMm, ranges.rpOffsetMm);
}

double distanceSupport(double acpcDistanceMm, const PlausibleRanges& ranges)
{
    const double outside = std::max({ranges.acpcLowMm - acpcDistanceMm, acpcDistanceMm - ranges.acpcHighMm, 0.0});
    if (ranges.acpcMarginMm > 0.0) {
        return std::clamp(1.0 - 0.5 * outside / ranges.acpcMarginMm, 0.0, 1.0);
    }
    return outside > 0.0 ? 0.0 : 1.0;
}

bool brainLiesAsAboutRightResults(const BrainAboveLine& brain)
{
    return !lineNearTopOfBrain(brain) && twoSidedSupport(brain.centreAhead, brainCentreAhead) >= 0.5 &&
           twoSidedSupport(brain.centreHeight, brainCentreHeight) >= 0.5;
}

Confidence judgeResult(const MeasuredResult& result, const PlausibleRanges& ranges)
{
    Confidence confidence;
    const auto weigh = [&](double measureSupport, const std::string& reason) {
        confidence.value = std::min(confidence.value, measureSupport);
        if (measureSupport < 0.5) {
            confidence.reasons.push_back(reason);
        }
    };

    weigh(distanceSupport(result.acpcDistanceMm, ranges),
          formatted("AC-PC distance %.1f mm is outside %g\u2013%g mm", result.acpcDistanceMm, ranges.acpcLowMm,
                    ranges.acpcHighMm));
    // A detection score is judged only by a model's own ranges.
    const auto weighScore = [&](const char* landmark, double score, const std::optional<ReviewLevels>& levels) {
        if (levels) {
            weigh(scoreSupport(score, levels),
                  std::string(landmark) + formatted(" score %.0f is below what correct results reach (%.0f or more)",
                                                    score, levels->reviewBelow));
        }
    };
    weighScore("AC", result.acScore, ranges.acScore);
    weighScore("RP", result.rpScore, ranges.rpScore);
    weighScore("PC", result.pcScore, ranges.pcScore);
    if (result.rpOffsetMm) {
        weigh(rpOffsetSupport(*result.rpOffsetMm, ranges),
              formatted("the reference point lies %.1f mm off its usual place between the AC and PC (correct "
                        "results %.0f mm or less)",
                        *result.rpOffsetMm, ranges.rpOffsetMm.reviewAbove));
    }
    weigh(support(result.robustPlaneCorrelation, planeSymmetry),
          formatted("the head is unusually asymmetric about the mid-sagittal plane found (correlation %.2f, "
                    "correct results %.2f or more)",
                    result.robustPlaneCorrelation, planeSymmetry.reviewBelow));
    if (result.candidatesApartMm > candidatesAgreeMm && result.chosenScoreSum > 0.0) {
        const double lead = (result.chosenScoreSum - result.otherScoreSum) / result.chosenScoreSum;
        weigh(support(lead, candidateLead),
              formatted("the two reference point candidates place the AC and PC %.0f mm apart and score "
                        "nearly alike (lead %.1f %%)",
                        result.candidatesApartMm, 100.0 * lead));
    }
    if (const std::optional<BrainAboveLine>& brain = result.brainAboveLine) {
        if (lineNearTopOfBrain(*brain)) {
            weigh(0.0, formatted("the AC and PC lie near the top of the brain: only %.0f mm\u00b2 of its "
                                 "mid-sagittal section lies above their line",
                                 brain->areaMm2));
        } else {
            weigh(twoSidedSupport(brain->centreAhead, brainCentreAhead), brainCentreAheadReason(brain->centreAhead));
            weigh(twoSidedSupport(brain->centreHeight, brainCentreHeight),
                  formatted("the brain above the AC-PC line is centred %.0f %% of its size above it (correct "
                            "results %.0f\u2013%.0f %%)",
                            100.0 * brain->centreHeight, 100.0 * brainCentreHeight.lowEdge,
                            100.0 * brainCentreHeight.highEdge));
        }
    }
    weigh(supportBelow(result.largestVoxelMm, voxelSizeMm),
          formatted("its voxels are %.1f mm long along one axis, too coarse for landmarks a few millimetres "
                    "across (%g mm or less is usual)",
                    result.largestVoxelMm, voxelSizeMm.typical));
    for (const auto& [landmark, unclear] :
         {std::pair{"AC", result.acCrossSectionUnclear}, std::pair{"PC", result.pcCrossSectionUnclear}}) {
        if (unclear) {
            weigh(unclearCrossSectionSupport,
                  std::string("no bright cross-section of the ") + landmark +
                      formatted(" stands out within %.0f mm of where its template matched, so it may not lie on "
                                "its commissure",
                                bundleReachMm));
        }
    }
    if (result.headerFacesBackwards) {
        weigh(headerFacesBackwardsSupport,
              "the head faces backwards in its header's frame: its landmarks were found with it turned half a turn "
              "about the vertical, which is right when the header swapped left and right as well as front and back "
              "(LPS axes stored as RAS), and mirrors the AC-PC frame left to right when it swapped front and back "
              "alone; check the header's orientation");
    }
    confidence.needsReview = confidence.value < 0.5;
    return confidence;
}
