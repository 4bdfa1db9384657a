/*
 * Collects the voxels at n template offsets about (i, j, k) into pattern as floats, in the order
 * of the offsets.
 */
#include "landmarks/detectors.h"

void extractArray(const short* image, int nx, int ny, int nz, int i, int j, int k, const short* di, const short* dj,
                  const short* dk, int n, float* pattern)
{
    for (int m = 0; m < n; m++) {
        const int a = i + di[m];
        const int b = j + dj[m];
        const int c = k + dk[m];
        if (a >= 0 && a < nx && b >= 0 && b < ny && c >= 0 && c < nz) {
            pattern[m] =
                image[static_cast<std::size_t>(c) * static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) +
                      static_cast<std::size_t>(b) * static_cast<std::size_t>(nx) + static_cast<std::size_t>(a)];
        } else {
            // An offset outside the volume still fills its place, so pattern[m] stays paired with
            // offset m.
            pattern[m] = 0.0f;
        }
    }
}
