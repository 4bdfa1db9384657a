#include "msp/plane_search.h"

void compute_cm(const short* volume, int nx, int ny, int nz, float dx, float dy, float dz, float& cx, float& cy,
                float& cz)
{
    cx = cy = cz = 0.0f;
    double total = 0.0;
    const short* voxel = volume;
    for (int k = 0; k < nz; k++) {
        for (int j = 0; j < ny; j++) {
            for (int i = 0; i < nx; i++, voxel++) {
                const int v = *voxel;
                total += v;
                // Each weighted index is an exact 32-bit product; the running sums are floats.
                cx += static_cast<float>(v * i);
                cy += static_cast<float>(v * j);
                cz += static_cast<float>(v * k);
            }
        }
    }
    // Index centroid, then centred millimetres. A total of 0 gives non-finite coordinates; callers
    // refuse such volumes before they rely on the centroid.
    cx = static_cast<float>(cx / total);
    cy = static_cast<float>(cy / total);
    cz = static_cast<float>(cz / total);
    cx = static_cast<float>(cx - (nx - 1) * 0.5);
    cy = static_cast<float>(cy - (ny - 1) * 0.5);
    cz = static_cast<float>(cz - (nz - 1) * 0.5);
    cx *= dx;
    cy *= dy;
    cz *= dz;
}
