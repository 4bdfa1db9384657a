#pragma once

#include <array>
#include <string>

#include "linalg/matrix.h"

// A plane n.p = offset in some grid's centred millimetres (the caller says which), n of unit length.
struct MeasuredPlane {
    std::array<double, 3> normal{};
    double offset = 0.0;
};

// How far apart two planes are: the angle between them in degrees, and the distance in mm from the
// reference plane's point nearest the grid centre to the other plane.
struct PlaneDifference {
    double degrees;
    double millimetres;
};

// The plane that Tmsp carries onto z = 0, in the volume's centred millimetres.
MeasuredPlane planeOfTmsp(const Matrix4& Tmsp);

// Reads the ANALYZE pair STEM and returns the plane computeTmsp finds, in its centred millimetres.
MeasuredPlane planeOfHead(const std::string& stem, const std::string& code);

// The plane carried by the orthogonal transformation S (source frame -> destination frame).
MeasuredPlane carriedPlane(const MeasuredPlane& plane, const Matrix4& S);

PlaneDifference compare(const MeasuredPlane& found, const MeasuredPlane& reference);

// The subject_to_target matrix of a sample head's truth record STEM.json: the moved copy's centred
// millimetres -> the original head's centred millimetres.
Matrix4 subjectToTarget(const std::string& stem);
