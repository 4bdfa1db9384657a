#include "landmarks/search_regions.h"

#include <algorithm>
#include <cmath>

#include "linalg/grid_frames.h"
#include "linalg/matrix.h"

namespace {

// First and last slice of the search band kmid - 3 ... kmid + 3, clipped to the grid.
struct SliceBand {
    int first;
    int last;
};

SliceBand searchBand(const dim& grid)
{
    const int kmid = (grid.nz - 1) / 2;
    return {std::max(kmid - 3, 0), std::min(kmid + 3, grid.nz - 1)};
}

// Region of the upright cylinder of the radius about (A, B), given in millimetres from voxel (0, 0):
// a voxel is a candidate when its in-plane distance is at most the radius, boundary included.
std::vector<unsigned char> cylinderRegion(const dim& grid, float A, float B, double radius)
{
    std::vector<unsigned char> region(voxelCount(grid), 0);
    const SliceBand band = searchBand(grid);
    const std::size_t sliceVoxels = static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny);
    const double radiusSquared = radius * radius;
    for (int j = 0; j < grid.ny; j++) {
        const float ey = j * grid.dy - B;
        for (int i = 0; i < grid.nx; i++) {
            const float ex = i * grid.dx - A;
            if (ex * ex + ey * ey <= radiusSquared) {
                const std::size_t column = static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.nx) + i;
                for (int k = band.first; k <= band.last; k++) {
                    region[static_cast<std::size_t>(k) * sliceVoxels + column] = 1;
                }
            }
        }
    }
    return region;
}

// In-plane distance in mm between the RP and the PC; 0 leaves no direction for the AC estimate.
float inPlaneDistance(float RPx, float RPy, float PCx, float PCy)
{
    return std::sqrt((RPx - PCx) * (RPx - PCx) + (RPy - PCy) * (RPy - PCy));
}

}  // namespace

void initialAC(float RPx, float RPy, float PCx, float PCy, float& ACx, float& ACy, float along, float across)
{
    const float distance = inPlaneDistance(RPx, RPy, PCx, PCy);
    if (distance == 0.0f) {
        // No direction from the RP to the PC: the estimate stays at the RP.
        ACx = RPx;
        ACy = RPy;
        return;
    }
    const float ux = (PCx - RPx) / distance;
    const float uy = (PCy - RPy) / distance;
    ACx = RPx + along * ux + across * uy;
    ACy = RPy + along * uy - across * ux;
}

std::vector<unsigned char> definePCregion(const dim& grid, const float* RP, const float* offset, double radius)
{
    // Fractional voxel position of the RP (Pi, Pj) on this grid.
    float toVoxels[16];
    xyz2ijk(toVoxels, grid);
    float P[4];
    multi(toVoxels, 4, 4, RP, 4, 1, P);
    return cylinderRegion(grid, P[0] * grid.dx + offset[0], P[1] * grid.dy + offset[1], radius);
}

std::vector<unsigned char> defineACregion(const dim& grid, const float* RP, const float* PC, float along, float across,
                                          double radius)
{
    if (inPlaneDistance(RP[0], RP[1], PC[0], PC[1]) == 0.0f) {
        // Without a direction from the RP to the PC there is no AC estimate: no candidates.
        return std::vector<unsigned char>(voxelCount(grid), 0);
    }
    float X = 0.0f;
    float Y = 0.0f;
    initialAC(RP[0], RP[1], PC[0], PC[1], X, Y, along, across);
    // The estimate in millimetres from voxel (0, 0), rounded to float.
    const float A = X + grid.dx * (grid.nx - 1) / 2.0f;
    const float B = Y + grid.dy * (grid.ny - 1) / 2.0f;
    return cylinderRegion(grid, A, B, radius);
}
