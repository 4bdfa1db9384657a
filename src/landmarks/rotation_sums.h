#pragma once

// The dot products of two patterns with every rotation's mean template, in one pass over the
// templates. `templates` are the interleaved doubles of a TemplateMatcher (`blocks` blocks of `size`
// values of rotationsPerBlock rotations each); the sums of rotation r go to firstSums[r] and
// secondSums[r] (blocks * rotationsPerBlock values each). Every sum is added in the order m = 0, 1,
// ... size - 1, so each is the same double whichever instruction set computes it.
void rotationSumsOfTwo(const double* templates, int blocks, int size, const float* first, const float* second,
                       double* firstSums, double* secondSums);
