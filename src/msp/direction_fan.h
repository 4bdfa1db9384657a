#pragma once

#include <array>
#include <vector>

// One candidate plane normal of the initial search, as angles in radians in the volume's centred
// millimetre frame: theta from the third axis (0, 0, 1), phi about it from the first axis.
struct PlaneDirection {
    double theta = 0.0;
    double phi = 0.0;
};

// The fixed fan of 410 directions within 22 degrees of the third axis: the pole first, then 11 rings
// at 2, 4, ..., 22 degrees, each direction 2 degrees of arc along its ring after the one before.
std::vector<PlaneDirection> candidateDirections();

// The unit normal (sin theta cos phi, sin theta sin phi, cos theta), each component rounded to float.
std::array<float, 3> unitNormal(const PlaneDirection& direction);
