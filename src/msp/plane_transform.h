#pragma once

#include "linalg/matrix.h"

// Tmsp for the plane a*x + b*y + c*z = 1 in centred millimetres of the PIL-ordered volume, and P
// (16 floats) the volume's axes -> PIL axes: maps the volume's centred millimetres into PIL space
// turned and translated so that the plane is z = 0, its point nearest the grid centre at the origin,
// and positive z still the left side.
Matrix4 planeTransform(float a, float b, float c, const float* P);
