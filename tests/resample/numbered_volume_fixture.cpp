/*
 * Fills the volume with i running fastest, then j, then k: in a volume 4 wide, voxel (1, 2, 0)
 * sits at index 9 and holds 22.
 */
#include "numbered_volume.h"

#include <cstddef>

std::vector<short> numberedVolume(int nx, int ny, int nz)
{
    std::vector<short> volume(static_cast<std::size_t>(nx) * ny * nz);
    for (int k = 0; k < nz; k++)
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) volume[(k * ny + j) * nx + i] = static_cast<short>(100 * k + 10 * j + i + 1);
    return volume;
}
