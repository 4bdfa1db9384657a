/*
 * Rigid motions that carry detected landmarks into the AC-PC frame. Levelling turns about y until
 * the AC and PC share one z, centring then moves that z to 0, and ACPCtransform last turns and
 * shifts within the plane, so the order matters. The first two change Tmsp and the three points
 * together, which keeps them in one space.
 */
#include "landmarks/acpc_transform.h"

#include <cmath>

#include "linalg/vector.h"

namespace {

// p = M*p for a point (x, y, z, 1).
void applyToPoint(const Matrix4& M, LandmarkPoint& point)
{
    LandmarkPoint mapped{};
    multi(M.data(), 4, 4, point.data(), 4, 1, mapped.data());
    point = mapped;
}

}  // namespace

double distanceMm(const LandmarkPoint& a, const LandmarkPoint& b)
{
    double squares = 0.0;
    for (std::size_t axis = 0; axis < 3; axis++) {
        const double difference = static_cast<double>(b[axis]) - static_cast<double>(a[axis]);
        squares += difference * difference;
    }
    return std::sqrt(squares);
}

bool acpcLineHasDirection(const LandmarkPoint& ac, const LandmarkPoint& pc, int secondAxis)
{
    const float direction[2] = {pc[0] - ac[0], pc[secondAxis] - ac[secondAxis]};
    const float length = vectorNorm(direction, 2);
    // Coincident points give length 0 and a NaN or infinite coordinate a non-finite one; both are
    // refused, since neither can be normalised.
    return std::isfinite(length) && length > 0.0f;
}

void levelAcrossMidSagittalPlane(Matrix4& Tmsp, LandmarkPoint& ac, LandmarkPoint& pc, LandmarkPoint& rp)
{
    float d[2] = {pc[0] - ac[0], pc[2] - ac[2]};
    normalizeVector(d, 2);
    // Rows (c, 0, s), (0, 1, 0), (-s, 0, c): the AC->PC vector (c, ., s)*L goes to (L, ., 0).
    Matrix4 turn{};
    // The unit vector serves directly as cosine and sine: an AC->PC of (3, y, 4) gives (0.6, 0.8)
    // and turns to (5, y, 0).
    rotate(turn.data(), d[0], d[1], 0.0f, 1.0f, 0.0f);
    applyToPoint(turn, ac);
    applyToPoint(turn, pc);
    applyToPoint(turn, rp);
    multi(turn.data(), 4, 4, Tmsp.data(), 4, 4, Tmsp.data());
}

void centreOnMidSagittalPlane(Matrix4& Tmsp, LandmarkPoint& ac, LandmarkPoint& pc, LandmarkPoint& rp)
{
    // The mean zeroes both only after levelling; z values of 1 and 3 would end at -1 and 1.
    const float t = (pc[2] + ac[2]) * 0.5f;
    const Matrix4 shift = translation4(0.0f, 0.0f, -t);
    multi(shift.data(), 4, 4, Tmsp.data(), 4, 4, Tmsp.data());
    ac[2] -= t;
    pc[2] -= t;
    rp[2] -= t;
}

AcpcInPlaneAlignment acpcInPlaneAlignment(const float* ac, const float* pc)
{
    float u[2] = {pc[0] - ac[0], pc[1] - ac[1]};
    normalizeVector(u, 2);
    AcpcInPlaneAlignment alignment;
    // Rows (u0, u1, 0), (-u1, u0, 0), (0, 0, 1): the AC->PC vector goes onto the positive x axis.
    rotate(alignment.turn.data(), u[0], -u[1], 0.0f, 0.0f, 1.0f);
    float turnedAc[4] = {};
    float turnedPc[4] = {};
    multi(alignment.turn.data(), 4, 4, ac, 4, 1, turnedAc);
    multi(alignment.turn.data(), 4, 4, pc, 4, 1, turnedPc);
    // Measured on the turned points, so it must be applied after the turn: x of 10 and 38 shift by
    // -24 to -14 and 14.
    alignment.shift = translation4(-(turnedAc[0] + turnedPc[0]) * 0.5f, -turnedAc[1], 0.0f);
    return alignment;
}

void ACPCtransform(float* T, const float* Tmsp, const float* ac, const float* pc)
{
    const AcpcInPlaneAlignment alignment = acpcInPlaneAlignment(ac, pc);
    multi(alignment.turn.data(), 4, 4, Tmsp, 4, 4, T);
    multi(alignment.shift.data(), 4, 4, T, 4, 4, T);
}

bool allFinite(const float* values, int n)
{
    for (int index = 0; index < n; index++) {
        if (!std::isfinite(values[index])) {
            return false;
        }
    }
    return true;
}
