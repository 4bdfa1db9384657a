#pragma once

#include <array>

#include "linalg/matrix.h"

// A landmark point (x, y, z, 1) in millimetres of the mid-sagittal-aligned space of Tmsp, which is the
// centred frame shared by the model's HR and LR search grids (x to posterior, y to inferior, z to left).
using LandmarkPoint = std::array<float, 4>;

// Distance in mm between two points, summed in double.
double distanceMm(const LandmarkPoint& a, const LandmarkPoint& b);

// True when the AC->PC vector has a usable direction in the plane of x and the given second axis
// (2 = z across the mid-sagittal plane, 1 = y within it): a positive, finite length. Detections that
// fail this leave the AC-PC line undefined.
bool acpcLineHasDirection(const LandmarkPoint& ac, const LandmarkPoint& pc, int secondAxis);

// Turns about the y axis so that the AC->PC vector gets z = 0: ac, pc, rp are turned as points and
// Tmsp (volume centred mm -> mid-sagittal mm) becomes R*Tmsp. Requires acpcLineHasDirection(ac, pc, 2).
void levelAcrossMidSagittalPlane(Matrix4& Tmsp, LandmarkPoint& ac, LandmarkPoint& pc, LandmarkPoint& rp);

// Shifts along z by the mean z of the AC and PC, so that both lie on the plane z = 0; Tmsp becomes
// D*Tmsp for that translation D and the three points move with it.
void centreOnMidSagittalPlane(Matrix4& Tmsp, LandmarkPoint& ac, LandmarkPoint& pc, LandmarkPoint& rp);

// The turn within the mid-sagittal plane (about z) that carries the AC->PC vector onto the positive
// x axis, and the shift that then brings the AC-PC midpoint to x = 0 and the AC to y = 0. Both map
// levelled mid-sagittal mm to AC-PC mm. Requires acpcLineHasDirection(ac, pc, 1).
struct AcpcInPlaneAlignment {
    Matrix4 turn{};
    Matrix4 shift{};
};
AcpcInPlaneAlignment acpcInPlaneAlignment(const float* ac, const float* pc);

// T (volume centred mm -> AC-PC mm, PIL axes, origin midway between AC and PC) = shift*(turn*Tmsp),
// from the levelled and centred Tmsp and the AC and PC in its space. Reads Tmsp, ac and pc only.
void ACPCtransform(float* T, const float* Tmsp, const float* ac, const float* pc);

// True when every one of the n values is finite.
bool allFinite(const float* values, int n);
