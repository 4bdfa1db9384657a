/*
 * Resizes a volume one axis at a time, x then y then z, with a single axis plan per pass. Each
 * pass arranges its data as resampleLines needs it, with equal-numbered samples of all lines side
 * by side. Values stay float between passes and are rounded to short only by the z pass.
 */
#include "resample/resize.h"

#include <cstddef>

#include "resample/axis_pass.h"

namespace {

std::size_t voxels(int nx, int ny, int nz)
{
    // Widening before multiplying keeps large volumes from overflowing int. Called with a slice
    // index k as nz, this is also the offset of slice k.
    return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz);
}

}  // namespace

std::vector<float> resizeX(const short* input, int nx, int ny, int nz, float dx, int nx2, float dx2)
{
    std::vector<float> output(voxels(nx2, ny, nz));
    const AxisPass pass = planAxisPass(nx, dx, nx2, dx2);
    // Rows are resampled side by side: each slice is turned so that one column is contiguous.
    const std::size_t rows = static_cast<std::size_t>(ny);
    std::vector<short> columns(static_cast<std::size_t>(nx) * rows);
    std::vector<float> resampled(static_cast<std::size_t>(nx2) * rows);
    for (int k = 0; k < nz; k++) {
        const short* slice = input + voxels(nx, ny, k);
        for (std::size_t j = 0; j < rows; j++)
            for (int i = 0; i < nx; i++) columns[i * rows + j] = slice[j * nx + i];
        resampleLines(pass, columns.data(), resampled.data(), rows);
        float* target = output.data() + voxels(nx2, ny, k);
        for (std::size_t j = 0; j < rows; j++)
            for (int m = 0; m < nx2; m++) target[j * nx2 + m] = resampled[m * rows + j];
    }
    return output;
}

std::vector<float> resizeY(const float* input, int nx, int ny, int nz, float dy, int ny2, float dy2)
{
    std::vector<float> output(voxels(nx, ny2, nz));
    const AxisPass pass = planAxisPass(ny, dy, ny2, dy2);
    // Within a slice, sample j of line i already sits at j * nx + i, so rows need no turning as
    // they do in resizeX.
    for (int k = 0; k < nz; k++)
        resampleLines(pass, input + voxels(nx, ny, k), output.data() + voxels(nx, ny2, k),
                      static_cast<std::size_t>(nx));
    return output;
}

std::vector<short> resizeZ(const float* input, int nx, int ny, int nz, float dz, int nz2, float dz2)
{
    std::vector<short> output(voxels(nx, ny, nz2));
    // Each voxel column along k is one line, so a whole slice of nx * ny values is one sample step
    // and a single call does the volume.
    resampleLines(planAxisPass(nz, dz, nz2, dz2), input, output.data(), voxels(nx, ny, 1));
    return output;
}

std::vector<short> resizeXYZ(const short* input, int nx, int ny, int nz, float dx, float dy, float dz, int nx2, int ny2,
                             int nz2, float dx2, float dy2, float dz2)
{
    std::vector<float> alongX = resizeX(input, nx, ny, nz, dx, nx2, dx2);
    // Axes already done pass their new counts: x is nx2 long here, while z still has nz slices.
    std::vector<float> alongY = resizeY(alongX.data(), nx2, ny, nz, dy, ny2, dy2);
    alongX = std::vector<float>();  // release each intermediate as soon as it is consumed
    return resizeZ(alongY.data(), nx2, ny2, nz, dz, nz2, dz2);
}

std::vector<short> resizeXYZ(const short* input, const dim& from, const dim& to)
{
    return resizeXYZ(input, from.nx, from.ny, from.nz, from.dx, from.dy, from.dz, to.nx, to.ny, to.nz, to.dx, to.dy,
                     to.dz);
}
