#include <cmath>

#include "linalg/matrix.h"
#include "msp/plane_search.h"
#include "msp/simplex_search.h"
#include "resample/reslice.h"

namespace {

bool isFinitePlaneVector(float a, float b, float c)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
}

}  // namespace

float optimizeNormalVector(const short* volume, const dim& geometry, float& a, float& b, float& c)
{
    // Shift the volume by t along its third axis so that the plane crosses that axis at 1 mm: the
    // plane a*x + b*y + c*z = 1 becomes (a/c)*x + (b/c)*y + z = 1 there.
    // A plane parallel to the third axis, or so nearly that the shift overflows, cannot be moved
    // there: it is kept as given.
    if (c == 0.0f) {
        return reflection_cross_correlation2(volume, geometry, a, b, c);
    }
    const float t = (1.0f - c) / c;
    const float aShifted = a / c, bShifted = b / c;
    if (!isFinitePlaneVector(aShifted, bShifted, t)) {
        return reflection_cross_correlation2(volume, geometry, a, b, c);
    }

    SimplexSearch search;
    Matrix4 shift = identity4();
    shift[11] = -t;  // shifted-frame point p + (0, 0, t) is the volume's point; the copy at p holds it
    Matrix4 sampling = inv4(shift.data());
    search.gdim = geometry;
    search.gimage = resliceImage(volume, geometry, geometry, sampling.data(), interpolationTrilinear);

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

    // Carry the plane back: v' in the shifted frame is v'/(1 + t*v'.z) in the volume's frame.
    // A refined plane through the volume's grid centre (w = 0) has no plane vector there: the plane
    // given is kept.
    const float w = 1.0f + t * best[2];
    if (w == 0.0f) {
        return reflection_cross_correlation2(volume, geometry, a, b, c);
    }
    const float aBack = best[0] / w, bBack = best[1] / w, cBack = best[2] / w;
    if (!isFinitePlaneVector(aBack, bBack, cBack)) {
        return reflection_cross_correlation2(volume, geometry, a, b, c);
    }
    a = aBack;
    b = bBack;
    c = cBack;
    return r;
}
