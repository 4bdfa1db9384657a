#pragma once

#include <array>

#include "common/dim.h"
#include "linalg/affine.h"
#include "linalg/matrix.h"
#include "linalg/point3.h"

// The frames in which the landmark report states positions and planes, worked in double precision
// from the run's single-precision matrices so that the report adds no rounding of its own.

// Centred mm of the grid -> continuous voxel indices (i = x/dx + (nx - 1)/2, and likewise for j and k).
Point3 voxelIndexOf(const dim& grid, const Point3& centredMm);

// Voxel indices (i, j, k, 1) -> centred mm of the grid.
Affine4 voxelToCentredMm(const dim& grid);

// The plane normal·p = offset, with a unit normal, in some frame.
struct PlaneEquation {
    Point3 normal{};
    double offset = 0.0;
};

// The plane z = 0 of the space that Tmsp maps into (volume centred mm -> mid-sagittal mm), in the
// volume's centred mm. Its normal points to where Tmsp's z axis points: the head's left.
PlaneEquation midSagittalPlaneInVolume(const Matrix4& Tmsp);

// The same plane in another frame, given the map from that frame into the plane's own frame.
PlaneEquation planeInFrame(const PlaneEquation& plane, const Affine4& otherFrameToPlaneFrame);
