#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "../support/sample_heads.h"
#include "head_plane.h"
#include "msp/mid_sagittal_plane.h"
#include "symmetric_head.h"

namespace {

// Colin27's mid-sagittal plane, fitted by maximum reflection correlation: world RAS normal
// (0.99994, 0.00273, -0.01053) and n.p = 0.849 mm. The head's centred millimetres (code RAS) have
// their origin, voxel (90, 108, 90), at world (0, -17, 19): the offset there is
// 0.849 - n.(0, -17, 19) = 1.0955 mm.
MeasuredPlane colinTruePlane()
{
    const std::array<double, 3> n = {0.99994, 0.00273, -0.01053};
    return {n, 0.849 - (n[1] * -17.0 + n[2] * 19.0)};
}

TEST(ComputeTmsp, PutsColin27sMidSagittalPlaneAtZZero)
{
    const MeasuredPlane found = planeOfHead(sampleHead("colin"), "RAS");
    const PlaneDifference difference = compare(found, colinTruePlane());
    std::printf("Colin27: %.3f degrees, %.3f mm from the fitted plane\n", difference.degrees, difference.millimetres);
    EXPECT_LT(difference.degrees, 1.0);
    EXPECT_LT(difference.millimetres, 1.0);
}

TEST(ComputeTmsp, RigidlyMovedCopiesOfColin27KeepTheOriginalsPlaneWithinTodaysLimits)
{
    struct Case {
        const char* name;
        const char* options;
        const char* code;
        double millimetres = 0.5;
    };
    const Case cases[] = {
        {"msp-colin-asl", "--source colin --seed 11 --rotate 12 -9 15 --shift 10 -15 8 --code ASL", "ASL"},
        {"msp-colin-ilp", "--source colin --seed 12 --rotate -15 10 -8 --shift -12 7 15 --code ILP", "ILP"},
        {"msp-colin-lpi-8-10-6", "--source colin --seed 13 --rotate 8 10 -6 --shift 6 9 -5 --code LPI", "LPI"},
        // Tilted 19 and 34 degrees with the intensity centroid, which every fan plane passes through, 5 mm and
        // more off the plane: the refinement starts a millimetre from its shifted copy's centre and must carry
        // the plane through it, which it does from the mirrored copy.
        {"msp-colin-lpi-8-15-12", "--source colin --seed 14 --rotate 8 15 -12 --shift 15 12 -10 --code LPI", "LPI"},
        // Moved 25 mm as well: the offset, measured at the original's grid centre, comes out at 0.66 mm.
        {"msp-colin-ras-30-15-8", "--source colin --seed 15 --rotate 30 -15 8.27 --shift 25 -9.99 18.68", "RAS", 0.75},
    };
    // The simplex stops where trilinear resampling makes the measure rugged: copies agree with the original
    // within about 0.5 mm and 0.65 degrees (the first LPI copy is the farthest in angle, 0.63 degrees), so the
    // angle is held to 0.75 degrees. These are regression limits, set a little above today's figures so that
    // a change which moves any copy's plane shows, not a bound the method guarantees.
    const MeasuredPlane original = planeOfHead(sampleHead("colin"), "RAS");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string stem = sampleMovedHead(row.name, row.options);
        const MeasuredPlane carried = carriedPlane(planeOfHead(stem, row.code), subjectToTarget(stem));
        const PlaneDifference difference = compare(carried, original);
        std::printf("%s: %.3f degrees, %.3f mm from the plane of the original\n", row.name, difference.degrees,
                    difference.millimetres);
        EXPECT_LT(difference.degrees, 0.75);
        EXPECT_LT(difference.millimetres, row.millimetres);
    }
}

TEST(ComputeTmsp, FindsTheSamePlaneOnAMovedRealHeadWithNeckInALargeFieldOfView)
{
    // A real scan (2 mm voxels, whole head with neck) pitched 30 degrees and rolled 15 in a field of view
    // widened by 40 mm: the background and the neck pull the intensity centroid far off the plane.
    const MeasuredPlane original = planeOfHead(sampleHead("IXI015"), "RAS");
    const std::string stem = sampleMovedHead("msp-ixi015-lps-pad40",
                                             "--source IXI015 --seed 16 --rotate -30 -15 4.19 "
                                             "--shift 25 -20.43 2.06 --code LPS --voxel 1 3 1 "
                                             "--pad 40");
    const MeasuredPlane carried = carriedPlane(planeOfHead(stem, "LPS"), subjectToTarget(stem));
    const PlaneDifference difference = compare(carried, original);
    std::printf("IXI015 moved: %.3f degrees, %.3f mm from the plane of the original\n", difference.degrees,
                difference.millimetres);
    EXPECT_LT(difference.degrees, 0.75);
    EXPECT_LT(difference.millimetres, 0.5);
}

TEST(ComputeTmsp, FindsTheSymmetryPlaneOfASyntheticHead)
{
    // A head in PIL orientation symmetric about a plane tilted 5 degrees about y and 3 about x,
    // 4 mm from the grid centre.
    const dim grid{110, 120, 100, 1, 1.0f, 1.0f, 1.2f, 0.0f};
    const double ry = 5.0 * 3.14159265358979323846 / 180.0, rx = 3.0 * 3.14159265358979323846 / 180.0;
    const std::array<double, 3> n = {std::sin(ry) * std::cos(rx), std::sin(rx), std::cos(ry) * std::cos(rx)};
    const std::vector<short> volume = symmetricHead(grid, {float(n[0]), float(n[1]), float(n[2])}, 4.0f);
    Matrix4 Tmsp{};
    computeTmsp("PIL", volume.data(), grid, Tmsp.data());
    const PlaneDifference difference = compare(planeOfTmsp(Tmsp), {n, 4.0});
    std::printf("synthetic head: %.3f degrees, %.3f mm\n", difference.degrees, difference.millimetres);
    EXPECT_LT(difference.degrees, 0.5);
    EXPECT_LT(difference.millimetres, 0.5);
}

}  // namespace
