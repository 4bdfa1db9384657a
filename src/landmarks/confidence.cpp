#include "landmarks/confidence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Candidates that agree within this distance make the choice between them of no consequence.
constexpr double candidatesAgreeMm = 3.0;
// The chosen candidate's lead over the other, as a share of its score sum: typical, and the review edge.
constexpr ReviewLevels candidateLead = {0.02, 0.10};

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
    weigh(support(result.planeCorrelation, ranges.planeCorrelation),
          formatted("the head is unusually asymmetric about the mid-sagittal plane found (correlation %.2f, "
                    "correct results %.2f or more)",
                    result.planeCorrelation, ranges.planeCorrelation.reviewBelow));
    if (result.candidatesApartMm > candidatesAgreeMm && result.chosenScoreSum > 0.0) {
        const double lead = (result.chosenScoreSum - result.otherScoreSum) / result.chosenScoreSum;
        weigh(support(lead, candidateLead),
              formatted("the two reference point candidates place the AC and PC %.0f mm apart and score "
                        "nearly alike (lead %.1f %%)",
                        result.candidatesApartMm, 100.0 * lead));
    }
    confidence.needsReview = confidence.value < 0.5;
    return confidence;
}
