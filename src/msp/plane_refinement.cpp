#include <cmath>

#include "linalg/matrix.h"
#include "msp/plane_search.h"
#include "msp/shifted_frame.h"
#include "msp/simplex_search.h"
#include "resample/reslice.h"

namespace {

// A refined plane closer than this (mm) to the shifted copy's grid centre is pressed against it: the
// plane vector grows without bound as the plane nears the centre, so the simplex can never carry the
// plane through it, and the search ends there.
constexpr float pressedDistance = 0.1f;

struct ShiftedRefinement {
    PlaneVector best;  // in the shifted copy's centred millimetres
    float r;           // correlation in the shifted copy
};

// Refines `start`, a plane vector of the copy shifted by t along the third axis (the copy at p holds
// the volume at p + (0, 0, t)). The simplex's other vertices lie perpendicular to one axis at half the
// field of view, where no voxel centre is a source, so their correlation is 0; the one across the third
// axis lies on the side of the copy's centre where `start` crosses that axis.
ShiftedRefinement refineInShiftedCopy(const short* volume, const dim& geometry, float t, const PlaneVector& start)
{
    SimplexSearch search;
    Matrix4 shift = identity4();
    shift[11] = -t;                         // the volume's point q lies at q - (0, 0, t) in the copy
    Matrix4 sampling = inv4(shift.data());  // so the copy at p holds the volume at p + (0, 0, t)
    search.gdim = geometry;
    search.gimage = resliceImage(volume, geometry, geometry, sampling.data(), interpolationTrilinear);
    prepareSimplexSearch(search);

    const dim& g = search.gdim;
    const float side = start[2] < 0.0f ? -1.0f : 1.0f;
    search.vertex[0] = start;
    search.vertex[1] = {2.0f / (g.nx * g.dx), 0.0f, 0.0f};
    search.vertex[2] = {0.0f, 2.0f / (g.ny * g.dy), 0.0f};
    search.vertex[3] = {0.0f, 0.0f, side * (2.0f / (g.nz * g.dz))};
    for (int i = 0; i < 4; i++) {
        search.value[i] = planeObjective(search, search.vertex[i]);
    }
    const PlaneVector best = search.vertex[dsm(search)];
    return {best, -planeObjective(search, best)};
}

bool pressedAgainstCentre(const PlaneVector& v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return !(length * pressedDistance < 1.0f);
}

// A plane pressed against the centre of the copy shifted by t, where its vector is v, may lie on the far
// side of that centre. Refines it again in the mirrored copy, shifted so that the plane crosses the
// third axis at -1 mm: -(v/v.z) in a copy shifted by t + 1 + 1/v.z, where it can move on through where
// the first copy's centre was. Writes that plane in the volume's centred millimetres and its correlation
// on the volume itself; false when the plane has no such copy or no plane vector in the volume.
bool refineMirrored(const short* volume, const dim& geometry, float t, const PlaneVector& v, PlaneVector& plane,
                    float& r)
{
    if (v[2] == 0.0f) {
        return false;
    }
    const float mirroredT = t + 1.0f + 1.0f / v[2];
    const PlaneVector start = {-v[0] / v[2], -v[1] / v[2], -1.0f};
    if (!std::isfinite(mirroredT) || !std::isfinite(start[0]) || !std::isfinite(start[1])) {
        return false;
    }
    const ShiftedRefinement mirrored = refineInShiftedCopy(volume, geometry, mirroredT, start);
    if (!carryPlaneBack(mirrored.best, mirroredT, plane)) {
        return false;
    }
    r = reflection_cross_correlation2(volume, geometry, plane[0], plane[1], plane[2]);
    return true;
}

}  // namespace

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
    const ShiftedRefinement first = refineInShiftedCopy(volume, geometry, t, {aShifted, bShifted, 1.0f});
    PlaneVector refined;
    const bool carried = carryPlaneBack(first.best, t, refined);

    // Only a plane pressed against the copy's centre is searched again, and the mirrored plane replaces
    // it only when it is the more symmetric one on the volume itself: a plane the first search reached
    // comes out as it always has.
    PlaneVector mirrored;
    float rMirrored;
    if (pressedAgainstCentre(first.best) && refineMirrored(volume, geometry, t, first.best, mirrored, rMirrored)) {
        const float rFirst =
            carried ? reflection_cross_correlation2(volume, geometry, refined[0], refined[1], refined[2]) : 0.0f;
        if (!carried || rMirrored > rFirst) {
            a = mirrored[0];
            b = mirrored[1];
            c = mirrored[2];
            return rMirrored;
        }
    }
    if (!carried) {
        // The refined plane passes through the volume's grid centre: the plane given is kept.
        return reflection_cross_correlation2(volume, geometry, a, b, c);
    }
    a = refined[0];
    b = refined[1];
    c = refined[2];
    return first.r;
}
