#pragma once

#include "msp/plane_vector.h"

// Carries a plane vector from a frame shifted by t mm along the third axis (the frame's point p is
// the volume's point p + (0, 0, t)) back to the volume's centred millimetres: v/(1 + t*v.z).
// Returns false, leaving `plane` untouched, when the plane passes through the volume's grid centre
// (1 + t*v.z = 0) or the result is not finite.
bool carryPlaneBack(const PlaneVector& shifted, float t, PlaneVector& plane);
