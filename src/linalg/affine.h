#pragma once

#include <array>

#include "linalg/matrix.h"
#include "linalg/point3.h"

// The double-precision side of the geometry: the run's single-precision matrices widened once, so that
// what is worked out from them (reports, world transforms, training frames) adds no rounding of its own.
// Every Affine4 says where it is declared which frame it maps from and which it maps to.

// A 4x4 affine transformation in double, row-major, acting on column vectors (x, y, z, 1).
using Affine4 = std::array<double, 16>;

// The single-precision matrix widened to double, element by element.
Affine4 widen(const Matrix4& matrix);

// The image of the point under the affine transformation.
Point3 applyAffine(const Affine4& transformation, const Point3& point);

// The inverse of an affine transformation (its last row 0, 0, 0, 1). The linear part must be invertible.
Affine4 inverseAffine(const Affine4& transformation);

// A·B: applies B first.
Affine4 composeAffine(const Affine4& A, const Affine4& B);
