/*
 * Builds a test volume by evaluating a closed formula at voxel centres, so the same arguments give
 * the same voxels. The plane's normal is completed to a perpendicular frame, and each voxel
 * becomes a distance from the plane plus two in-plane coordinates. Its intensity follows from
 * those three numbers alone.
 */
#include <cmath>

#include "symmetric_head.h"

std::vector<short> symmetricHead(const dim& grid, const std::array<float, 3>& normal, float d)
{
    // In-plane axes: the first axis made perpendicular to the normal, and normal x that.
    const float nx0 = normal[0];
    // The normal must not run along the first axis: for (1, 0, 0) this difference is the zero
    // vector and has no direction to normalise.
    std::array<float, 3> e1 = {1.0f - nx0 * normal[0], -nx0 * normal[1], -nx0 * normal[2]};
    const float length = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]);
    for (float& component : e1) {
        component /= length;
    }
    const std::array<float, 3> e2 = {normal[1] * e1[2] - normal[2] * e1[1], normal[2] * e1[0] - normal[0] * e1[2],
                                     normal[0] * e1[1] - normal[1] * e1[0]};

    // Radii in mm: across the plane, along e1 and along e2.
    const float radiusAcross = 0.33f * grid.nz * grid.dz;
    const float radius1 = 0.4f * grid.nx * grid.dx;
    const float radius2 = 0.4f * grid.ny * grid.dy;

    std::vector<short> volume(voxelCount(grid));
    std::size_t index = 0;
    for (int k = 0; k < grid.nz; k++) {
        for (int j = 0; j < grid.ny; j++) {
            for (int i = 0; i < grid.nx; i++, index++) {
                const float p[3] = {(i - (grid.nx - 1) * 0.5f) * grid.dx, (j - (grid.ny - 1) * 0.5f) * grid.dy,
                                    (k - (grid.nz - 1) * 0.5f) * grid.dz};
                // Dropping the sign makes the head symmetric: points 5 mm either side of the plane
                // get the same s, u and w, hence the same value.
                const float s = std::fabs(normal[0] * p[0] + normal[1] * p[1] + normal[2] * p[2] - d);
                const float u = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
                const float w = e2[0] * p[0] + e2[1] * p[1] + e2[2] * p[2];
                const float r = std::sqrt((s / radiusAcross) * (s / radiusAcross) + (u / radius1) * (u / radius1) +
                                          (w / radius2) * (w / radius2));
                float value = 0.0f;
                if (r < 0.85f) {
                    // The waves add at most 270 either way, so tissue stays within 30 to 570,
                    // above the background's 0 and below the shell's 700.
                    value = 300.0f + 120.0f * std::sin(0.35f * u + 0.5f) * std::cos(0.28f * w + 0.7f) +
                            90.0f * std::cos(0.3f * s) + 60.0f * std::sin(0.13f * u * (1.0f + 0.02f * w));
                } else if (r < 1.0f) {
                    value = 700.0f;
                }
                volume[index] = static_cast<short>(value);
            }
        }
    }
    return volume;
}
