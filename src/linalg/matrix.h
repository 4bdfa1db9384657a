#pragma once

#include <array>
#include <vector>

// Matrices are row-major arrays of single-precision floats: element (row i, column j) of an r x c
// matrix lies at index i*c + j. A 4x4 transformation acts on column vectors (x, y, z, 1) as p' = M*p,
// so A*B applies B first; elements 3, 7 and 11 hold the translation.
using Matrix4 = std::array<float, 16>;

// The 4x4 identity.
Matrix4 identity4();

// The translation by (tx, ty, tz) millimetres: the identity with elements 3, 7 and 11 set.
Matrix4 translation4(float tx, float ty, float tz);

// P (ra x cb) = A (ra x ca) * B (rb x cb). P may be the same storage as A or B. When ca != rb prints
// "Warning: incompatible matrix dimensions\n" and leaves P unchanged. Sums are formed in double.
void multi(const float* A, int ra, int ca, const float* B, int rb, int cb, float* P);

// Inverse of a 4x4 matrix by cofactors and one determinant (no singularity test).
Matrix4 inv4(const float* A);

// Determinant of a 4x4 matrix (Laplace expansion along the first row, float running total).
float det4(const float* A);

// Determinant of a 3x3 row-major matrix (rule of Sarrus, formed in double, returned as float).
float det3(const float* A);

// The c x r transpose of an r x c matrix.
std::vector<float> trans(const float* A, int r, int c);

// Rotation by theta radians about the axis (ax, ay, az), right-hand rule, written into R (16 floats).
// A zero axis gives the identity.
void rotate(float* R, float theta, float ax, float ay, float az);

// The same with cos(theta) = c and sin(theta) = s given (no check that c*c + s*s = 1).
void rotate(float* R, float c, float s, float ax, float ay, float az);
