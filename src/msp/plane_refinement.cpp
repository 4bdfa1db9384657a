#include <cmath>

#include "linalg/matrix.h"
#include "msp/plane_search.h"
#include "msp/shifted_frame.h"
#include "msp/simplex_search.h"
#include "resample/reslice.h"

float optimizeNormalVector(const short* volume, const dim& geometry, float& a, float& b, float& c)
{
    // Search in a copy shifted by t along the third axis, where the plane a*x + b*y + c*z = 1 crosses
    // that axis at 1 mm: (a/c)*x + (b/c)*y + z = 1. A plane parallel to the third axis, or so nearly
    // that the shift overflows, has no such copy: it is kept as given.
    if (c == 0.0f) {
        return reflection_cross_correlation2(volume, geometry, a, b, c);
    }
    const float t = (1.0f - c) / c;
    const float aShifted = a / c, bShifted = b / c;
    if (!std::isfinite(aShifted) || !std::isfinite(bShifted) || !std::isfinite(t)) {
        return reflection_cross_correlation2(volume, geometry, a, b, c);
    }

    SimplexSearch search;
    Matrix4 shift = identity4();
    shift[11] = -t;                         // the volume's point q lies at q - (0, 0, t) in the copy
    Matrix4 sampling = inv4(shift.data());  // so the copy at p holds the volume at p + (0, 0, t)
    search.gdim = geometry;
    search.gimage = resliceImage(volume, geometry, geometry, sampling.data(), interpolationTrilinear);
    prepareSimplexSearch(search);

    // Vertex 0 is the plane to refine; the others lie perpendicular to one axis at half the field of
    // view, where no voxel centre is a source, so their correlation is 0.
    const dim& g = search.gdim;
    search.vertex[0] = {aShifted, bShifted, 1.0f};
    search.vertex[1] = {2.0f / (g.nx * g.dx), 0.0f, 0.0f};
    search.vertex[2] = {0.0f, 2.0f / (g.ny * g.dy), 0.0f};
    search.vertex[3] = {0.0f, 0.0f, 2.0f / (g.nz * g.dz)};
    for (int i = 0; i < 4; i++) {
        search.value[i] = planeObjective(search, search.vertex[i]);
    }

    const PlaneVector best = search.vertex[dsm(search)];
    const float r = -planeObjective(search, best);

    PlaneVector refined;
    if (!carryPlaneBack(best, t, refined)) {
        // The refined plane passes through the volume's grid centre: the plane given is kept.
        return reflection_cross_correlation2(volume, geometry, a, b, c);
    }
    a = refined[0];
    b = refined[1];
    c = refined[2];
    return r;
}
