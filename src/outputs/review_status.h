#pragma once

#include <string>
#include <vector>

#include "landmarks/confidence.h"

// What a run says of its results' confidence: the verbose line and, with -strict, the exit status.

// The reasons of a result, joined by "; ".
std::string joinedReasons(const Confidence& confidence);

// The line verbose runs print on standard error: "Confidence of VOLUME: 0.93" and, for a result that
// needs review, ", needs review: REASON; REASON".
std::string confidenceLine(const std::string& volumeName, const Confidence& confidence);

// The exit status of a complete run: with -strict, exitNeedsReview when any volume's result needs
// review, whose confidence line then goes to standard error unless the verbose run printed it already;
// exitSuccess otherwise.
struct JudgedVolume {
    std::string name;
    const Confidence* confidence;
};
int statusAfterReview(bool strict, const std::vector<JudgedVolume>& volumes, bool linesPrinted);
