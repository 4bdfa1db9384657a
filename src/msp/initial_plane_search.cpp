#include <cmath>

#include "msp/blank_volume.h"
#include "msp/direction_fan.h"
#include "msp/plane_search.h"
#include "msp/reflection_sources.h"

namespace {

// A plane n.p = d (unit normal, offset in centred millimetres) oriented so that d >= 0: the source
// side of the correlation is then the side away from the grid centre.
struct NormalFormPlane {
    float alpha, beta, gamma, d;
};

NormalFormPlane orientedPlaneThrough(const std::array<float, 3>& normal, float cx, float cy, float cz, float dz)
{
    NormalFormPlane plane{normal[0], normal[1], normal[2], normal[0] * cx};
    plane.d += plane.beta * cy;
    plane.d += plane.gamma * cz;
    if (plane.d < 0.0f) {
        plane = {-plane.alpha, -plane.beta, -plane.gamma, -plane.d};
    }
    // A plane through the grid centre has no plane vector (n/d is infinite); move it a tenth of a
    // voxel of the third axis away from the centre, which no search at this resolution can resolve.
    if (!std::isfinite(1.0f / plane.d)) {
        plane.d = 0.1f * dz;
    }
    return plane;
}

}  // namespace

float searchDirectionFan(const short* volume, const dim& geometry, float& a, float& b, float& c)
{
    float cx, cy, cz;
    compute_cm(volume, geometry.nx, geometry.ny, geometry.nz, geometry.dx, geometry.dy, geometry.dz, cx, cy, cz);
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(cz)) {
        throw blankVolumeFailure();  // intensities summing to 0: no centroid to put the planes through
    }

    const std::vector<PlaneDirection> directions = candidateDirections();
    // Without any positive correlation the search starts from the pole through the centroid.
    const NormalFormPlane pole = orientedPlaneThrough(unitNormal(directions[0]), cx, cy, cz, geometry.dz);
    a = pole.alpha / pole.d;
    b = pole.beta / pole.d;
    c = pole.gamma / pole.d;

    // The 410 correlations all visit the same non-zero voxels: gather them once.
    const ReflectionSources sources = gatherReflectionSources(volume, geometry);
    float best = 0.0f;
    for (const PlaneDirection& direction : directions) {
        const NormalFormPlane plane = orientedPlaneThrough(unitNormal(direction), cx, cy, cz, geometry.dz);
        const float r = reflection_cross_correlation(sources, plane.alpha, plane.beta, plane.gamma, plane.d);
        if (r > best) {  // strictly: of equal correlations the earlier direction stays
            best = r;
            a = plane.alpha / plane.d;
            b = plane.beta / plane.d;
            c = plane.gamma / plane.d;
        }
    }
    return best;
}

void findInitialNormalVector(const short* volume, const dim& geometry, float& a, float& b, float& c)
{
    searchDirectionFan(volume, geometry, a, b, c);
    optimizeNormalVector(volume, geometry, a, b, c);
}
