/*
 * Builds the mirror-symmetric test volume by giving both slices of each pair values computed from
 * the lower slice's index.
 */
#include <cmath>
#include <cstdlib>

#include "mirror_phantom.h"

std::vector<short> mirrorPhantom(const dim& grid, float z0)
{
    std::vector<short> volume(static_cast<std::size_t>(grid.nx) * grid.ny * grid.nz);
    const float planeSlice = z0 / grid.dz + (grid.nz - 1) * 0.5f;  // the plane in slice indices
    const int mirrorSum = static_cast<int>(std::lround(2.0f * planeSlice));
    for (int k = 0; k < grid.nz; k++) {
        const int mirror = mirrorSum - k;
        // Slices without a partner stay 0: with z0 = 1.5 on the phantom grid mirrorSum is 18, so
        // slices 0 to 2 are skipped.
        if (mirror < 0 || mirror >= grid.nz) {
            continue;
        }
        const int lower = k < mirror ? k : mirror;  // the pair's value depends on the pair only
        for (int j = 1; j < grid.ny - 2; j++) {
            for (int i = 1; i < grid.nx - 2; i++) {
                // Between 1 and 37, so a filled voxel is never mistaken for background.
                const int value = 1 + (i * 7 + j * 13 + lower * 29 + i * j * lower) % 37;
                volume[(static_cast<std::size_t>(k) * grid.ny + j) * grid.nx + i] = static_cast<short>(value);
            }
        }
    }
    return volume;
}

dim phantomGrid() { return dim{12, 12, 16, 1, 1.0f, 1.5f, 1.0f, 0.0f}; }
