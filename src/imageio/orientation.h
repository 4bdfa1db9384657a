#pragma once

#include <string>

// Orientation codes: three letters, one from each pair P/A, I/S, L/R, naming the direction toward
// which voxel axes i, j, k increase. PIL space: x to posterior, y to inferior, z to left.

// T (16 floats) maps vectors along the volume's axes (i, j, k) to PIL axes (a signed permutation).
void PILtransform(const std::string& code, float* T);

// T maps vectors along PIL axes to the volume's axes: the transpose of PILtransform's matrix.
void inversePILtransform(const std::string& code, float* T);

// 1 if the code is exactly three characters and, upper-cased, one of the 48 legal codes; else 0.
int isOrientationCodeValid(const std::string& code);
