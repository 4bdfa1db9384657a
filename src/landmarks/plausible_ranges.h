#pragma once

#include <optional>
#include <string>

// What is usual for a model's results, by which each result is judged (landmarks/confidence.h). A
// measure has two levels: at `typical` and beyond it a result is as good as correct results are; at
// `reviewBelow` it is as poor as the poorest correct results the model's measurement met, and below that
// it needs a person's look.
struct ReviewLevels {
    double reviewBelow = 0.0;
    double typical = 0.0;
};

// The same for a measure that is better the smaller it is: at `typical` and below as good as correct
// results are, at `reviewAbove` as poor as the poorest of them.
struct UpperReviewLevels {
    double typical = 0.0;
    double reviewAbove = 0.0;
};

struct PlausibleRanges {
    // AC-PC distances of adult heads; outside by more than the margin, a result needs review.
    double acpcLowMm = 23.0;
    double acpcHighMm = 32.0;
    double acpcMarginMm = 2.0;
    // The AC and PC detection scores are in the units of the model's templates, so only a model's own
    // ranges can judge them: without them they are not judged.
    std::optional<ReviewLevels> acScore;
    std::optional<ReviewLevels> pcScore;
    std::optional<ReviewLevels> rpScore;
    // How far the RP lies from where the model puts it between the AC and PC (mm): an AC-PC line off
    // the RP in direction or place has a landmark on another structure, or an RP that is.
    UpperReviewLevels rpOffsetMm = {6.0, 10.0};
    // The plain reflection correlation about the mid-sagittal plane, as calibration measures it. The
    // confidence no longer judges by it: a one-sided lesion or a field of view that cuts one side of the
    // head lowers it as much as a plane off the midline, so the plane is judged by the robust
    // correlation's levels of anatomy (confidence.cpp). Kept so that sidecars read as they did.
    ReviewLevels planeCorrelation = {0.55, 0.75};
};

// The ranges of the model at modelPath: its sidecar, the file of the same name with ".ranges" added,
// when there is one, else the defaults above. The sidecar is text, a '#' line a comment, and one line
// a measure: "acpcDistanceMm LOW HIGH MARGIN", "acScore REVIEW_BELOW TYPICAL", "pcScore ...", "rpScore ...",
// "planeCorrelation ...", "rpOffsetMm TYPICAL REVIEW_ABOVE". A sidecar that cannot be read or parsed throws Failure
// naming it (exit 1).
PlausibleRanges readPlausibleRanges(const std::string& modelPath);

// The same from text in memory; `path` names it in messages.
PlausibleRanges parsePlausibleRanges(const std::string& text, const std::string& path);
