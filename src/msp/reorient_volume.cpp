#include "msp/mid_sagittal_plane.h"

std::vector<short> reorientVolume(const short* volume, int nx, int ny, int nz, float dx, float dy, float dz,
                                  const float* P, int& nx2, int& ny2, int& nz2, float& dx2, float& dy2, float& dz2)
{
    std::vector<short> reordered(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) *
                                 static_cast<std::size_t>(nz));

    // Each input axis hands its size and spacing to the output axis its column of P points to. An
    // output axis that no column names keeps size 0, so nothing is filled along it.
    const int sizes[3] = {nx, ny, nz};
    const float spacings[3] = {dx, dy, dz};
    int* outSizes[3] = {&nx2, &ny2, &nz2};
    float* outSpacings[3] = {&dx2, &dy2, &dz2};
    nx2 = ny2 = nz2 = 0;
    int start[3] = {0, 0, 0};  // input index of output voxel (0, 0, 0) along each input axis
    int step[3][3] = {};       // step[c][r]: input index change along axis c per output step along r
    for (int c = 0; c < 3; c++) {
        bool named = false;
        for (int r = 0; r < 3; r++) {
            const int entry = static_cast<int>(P[r * 4 + c]);
            step[c][r] = entry;
            if (P[r * 4 + c] != 0.0f && !named) {  // the entry itself names the axis, before truncation
                *outSizes[r] = sizes[c];
                *outSpacings[r] = spacings[c];
                named = true;
            }
            if (P[r * 4 + c] < 0.0f) {
                start[c] = sizes[c] - 1;  // a reversed axis is read from its last voxel
            }
        }
    }

    short* out = reordered.data();
    for (int k2 = 0; k2 < nz2; k2++) {
        for (int j2 = 0; j2 < ny2; j2++) {
            for (int i2 = 0; i2 < nx2; i2++, out++) {
                const int i = start[0] + step[0][0] * i2 + step[0][1] * j2 + step[0][2] * k2;
                const int j = start[1] + step[1][0] * i2 + step[1][1] * j2 + step[1][2] * k2;
                const int k = start[2] + step[2][0] * i2 + step[2][1] * j2 + step[2][2] * k2;
                *out = volume[(static_cast<std::size_t>(k) * ny + j) * nx + i];
            }
        }
    }
    return reordered;
}
