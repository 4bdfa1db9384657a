#pragma once

// Vector operations on float arrays of length n; sums are formed in double and rounded to float
// when stored or returned.

// Euclidean length.
float vectorNorm(const float* v, int n);

// Divides v by its length in place; a zero vector is left unchanged.
void normalizeVector(float* v, int n);

// Sum of a[i]*b[i]; n <= 0 gives 0.
float dot(const float* a, const float* b, int n);

// Subtracts the mean from every element in place and returns the mean; n <= 0 returns 0.
float removeVectorMean(float* v, int n);
