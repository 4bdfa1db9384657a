#pragma once

#include <cstddef>

// Inline bodies of the two interpolators, so that the reslicing walk can be instantiated on one of
// them with no call per voxel. linearInterpolator and nearestNeighbor are these same functions.

// Truncation toward zero that refuses a value that is not a number or does not fit 32 bits.
inline bool truncatedIndex(double value, int& index)
{
    if (!(value > -2147483649.0 && value < 2147483648.0)) return false;
    index = static_cast<int>(value);
    return true;
}

inline short sampleTrilinear(float x, float y, float z, const short* volume, int nx, int ny, int nz, int sliceSize)
{
    int i = 0;
    int j = 0;
    if (!truncatedIndex(x, i) || !truncatedIndex(y, j)) return 0;
    // The last column and row have no right-hand neighbour, so they are outside.
    if (i < 0 || i > nx - 2 || j < 0 || j > ny - 2) return 0;
    int k = 0;
    if (!truncatedIndex(z, k) || k < 0 || k > nz - 1) return 0;

    // -1 < x < 0 truncates to column 0: clamp onto it rather than extrapolate.
    double fx = static_cast<double>(x) - i;
    if (fx < 0.0) fx = 0.0;
    double fy = static_cast<double>(y) - j;
    if (fy < 0.0) fy = 0.0;
    const double gx = 1.0 - fx;
    const double gy = 1.0 - fy;

    const std::ptrdiff_t s = sliceSize;
    const short* v = volume + k * s + static_cast<std::ptrdiff_t>(j) * nx + i;
    const float a = static_cast<float>(gx * v[0] + fx * v[1]);
    const float b = static_cast<float>(gx * v[nx] + fx * v[nx + 1]);
    const float near = static_cast<float>(gy * a + fy * b);
    double value = near;
    if (k < nz - 1) {
        const float c = static_cast<float>(gx * v[s] + fx * v[s + 1]);
        const float d = static_cast<float>(gx * v[s + nx] + fx * v[s + nx + 1]);
        const float far = static_cast<float>(gy * c + fy * d);
        double fz = static_cast<double>(z) - k;
        if (fz < 0.0) fz = 0.0;
        value = (1.0 - fz) * near + fz * far;
    } else {
        // The last slice (the only one of a single-slice volume) is sampled bilinearly, unrounded.
        value = gy * a + fy * b;
    }
    return static_cast<short>(static_cast<int>(value + 0.5));
}

inline short sampleNearest(float x, float y, float z, const short* volume, int nx, int ny, int nz, int sliceSize)
{
    int i = 0;
    int j = 0;
    int k = 0;
    const bool representable = truncatedIndex(x + 0.5, i) && truncatedIndex(y + 0.5, j) && truncatedIndex(z + 0.5, k);
    if (!representable || i < 0 || i >= nx || j < 0 || j >= ny || k < 0 || k >= nz) return 0;
    return volume[static_cast<std::ptrdiff_t>(k) * sliceSize + static_cast<std::ptrdiff_t>(j) * nx + i];
}
