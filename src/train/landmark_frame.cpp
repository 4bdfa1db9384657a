/*
 * Carries annotated landmarks into the mid-sagittal frame and derives the RP there. frameLandmarks
 * must fill Tmsp first, since AC and PC are mapped through it and the RP is then built from the
 * mapped points.
 */
#include "train/landmark_frame.h"

#include <cmath>

#include "msp/mid_sagittal_plane.h"

Point3 referencePoint(const Point3& ac, const Point3& pc, const ReferencePointRule& rule)
{
    const double ux = pc[0] - ac[0];
    const double uy = pc[1] - ac[1];
    const double length = std::hypot(ux, uy);
    // w = u turned by -90 degrees, the same turn initialAC uses for ACacross.
    const double wx = length > 0.0 ? uy / length : 0.0;
    // If AC and PC coincide in x and y, w stays zero and the across offset drops out instead of
    // dividing by zero.
    const double wy = length > 0.0 ? -ux / length : 0.0;
    // along is a fraction of AC->PC, across a distance in mm: AC (0, 0, 0), PC (24, 0, 2), along
    // 0.5 and across 3 give (12, -3, 1).
    return {ac[0] + rule.along * ux + rule.across * wx, ac[1] + rule.along * uy + rule.across * wy,
            ac[2] + rule.along * (pc[2] - ac[2])};
}

double acpcPitch(const Point3& ac, const Point3& pc) { return std::atan2(pc[1] - ac[1], pc[0] - ac[0]); }

FramedLandmarks frameLandmarks(const short* volume, const dim& geometry, const std::string& orientationCode,
                               const Point3& acVolumeMm, const Point3& pcVolumeMm, const ReferencePointRule& rule)
{
    FramedLandmarks framed;
    computeTmsp(orientationCode, volume, geometry, framed.Tmsp.data());
    framed.ac = applyAffine(widen(framed.Tmsp), acVolumeMm);
    framed.pc = applyAffine(widen(framed.Tmsp), pcVolumeMm);
    framed.rp = referencePoint(framed.ac, framed.pc, rule);
    return framed;
}
