#pragma once

#include <vector>

#include "common/dim.h"

// Carries a 16-bit volume to another grid with the same centre and axes, one axis at a time:
// Gaussian smoothing then sampling where an axis loses samples, linear interpolation where it gains,
// a copy where its count is unchanged. Intermediate passes are float; the z pass stores
// value + 0.5 truncated toward zero. Allocation failure propagates as std::bad_alloc.
std::vector<short> resizeXYZ(const short* input, int nx, int ny, int nz, float dx, float dy, float dz, int nx2, int ny2,
                             int nz2, float dx2, float dy2, float dz2);
std::vector<short> resizeXYZ(const short* input, const dim& from, const dim& to);

// One axis pass each: along i (short in, float out), j (float in and out) and k (float in, short out).
std::vector<float> resizeX(const short* input, int nx, int ny, int nz, float dx, int nx2, float dx2);
std::vector<float> resizeY(const float* input, int nx, int ny, int nz, float dy, int ny2, float dy2);
std::vector<short> resizeZ(const float* input, int nx, int ny, int nz, float dz, int nz2, float dz2);

// One-sided normalised Gaussian weights h[0 .. L-1] for a standard deviation of sd samples.
std::vector<float> gaussian_kernel(float sd, int& L, int verbose);

// The symmetric kernel h (2L-1 taps) applied to the line g of n samples at sample p, mirrored about
// sample 0 at the start and with the last sample repeated at the end; 0 when p is outside the line or
// the line is shorter than the kernel. Accumulated and returned in double: the passes blend two of
// these before the one rounding to float at the store.
double conv_pnt_sk(const short* g, int n, const float* h, int L, int p);
double conv_pnt_sk(const float* g, int n, const float* h, int L, int p);
