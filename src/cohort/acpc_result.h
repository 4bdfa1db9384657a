#pragma once

#include <string>

#include "linalg/matrix.h"

// One volume's result, kept so that any pair can be composed later without estimating either volume
// again: the volume's name as it was given, its orientation code and its AC-PC transformation (volume
// centred mm -> AC-PC mm, PIL axes, origin midway between AC and PC; row-major, column vectors).
struct AcpcResult {
    std::string volume;
    std::string orientationCode;
    std::string model;  // the model file as given
    Matrix4 acpc{};
    double acpcDistanceMm = 0.0;
    // The estimation's confidence (landmarks/confidence.h); the reasons joined by "; ".
    double confidence = 1.0;
    bool needsReview = false;
    std::string reviewReasons = {};
};

// The result file: a title line, then one "key<TAB>value" line each for volume, orientation, model and
// acpcDistanceMm, four "acpc" lines of four tab-separated elements, then confidence (three decimals),
// needsReview ("yes" or "no") and, for a result that needs review, reviewReasons. Elements are written
// with nine significant digits, which read back into exactly the same single-precision values.
std::string acpcResultText(const AcpcResult& result);

// Reads a result file. Lines of keys it does not know are passed over. Failure (exit 1) naming the file
// for a file that cannot be read, a wrong title, a missing key, a name with a line break, or an element
// that is not one finite number.
AcpcResult readAcpcResult(const std::string& path);
