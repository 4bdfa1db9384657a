#pragma once

// sampleTrilinear at many points: out[n] is sampleTrilinear(xs[n], ys[n], zs[n], volume, nx, ny, nz,
// nx * ny), bit for bit, computed several points at a time with the best instruction set the
// processor has. Reads no voxel outside the volume's nx * ny * nz.
void sampleTrilinearPoints(const float* xs, const float* ys, const float* zs, int count, const short* volume, int nx,
                           int ny, int nz, short* out);
