#pragma once

#include <array>

#include "linalg/affine.h"
#include "linalg/matrix.h"
#include "linalg/point3.h"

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
