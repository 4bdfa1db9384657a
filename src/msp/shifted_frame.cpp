/*
 * Substitutes the shifted coordinates into the plane equation, then rescales its constant to 1.
 */
#include "msp/shifted_frame.h"

#include <cmath>

bool carryPlaneBack(const PlaneVector& shifted, float t, PlaneVector& plane)
{
    // With v.z = 1 and t = 4, w is 5: the crossing moves from 1 mm to 5 mm.
    const float w = 1.0f + t * shifted[2];
    if (w == 0.0f) {
        return false;
    }
    const PlaneVector carried = {shifted[0] / w, shifted[1] / w, shifted[2] / w};
    if (!std::isfinite(carried[0]) || !std::isfinite(carried[1]) || !std::isfinite(carried[2])) {
        return false;
    }
    plane = carried;
    return true;
}
