/*
 * Checks the steps that turn a volume-to-mid-sagittal matrix and detected AC, PC and RP points
 * into the final AC-PC transformation. Levelling turns the matrix and points about y until AC and
 * PC share one z, centring shifts that z to 0, and ACPCtransform turns about z and moves the
 * midpoint of AC and PC to the origin. The first two change their arguments in place, so the tests
 * keep copies from before the calls. Cases needing no turn or a half turn are compared exactly,
 * oblique ones within tolerances.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "landmarks/acpc_transform.h"
#include "linalg/matrix.h"

namespace {

// M*p for the point p, in double so the test adds no float rounding of its own.
std::array<double, 3> mapPoint(const Matrix4& M, const LandmarkPoint& p)
{
    std::array<double, 3> mapped{};
    for (std::size_t row = 0; row < 3; row++) {
        // The fourth column is added unscaled, which treats p as a position with fourth coordinate
        // 1. The casts make each product double before summing.
        mapped[row] = static_cast<double>(M[row * 4]) * p[0] + static_cast<double>(M[row * 4 + 1]) * p[1] +
                      static_cast<double>(M[row * 4 + 2]) * p[2] + M[row * 4 + 3];
    }
    return mapped;
}

LandmarkPoint asPoint(const std::array<double, 3>& p)
{
    return {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), 1.0f};
}

// Uses x, y and z only. Casting one operand makes each subtraction double.
double distance(const LandmarkPoint& a, const LandmarkPoint& b)
{
    return std::hypot(static_cast<double>(a[0]) - b[0], static_cast<double>(a[1]) - b[1],
                      static_cast<double>(a[2]) - b[2]);
}

void expectNear(const std::array<double, 3>& actual, const std::array<double, 3>& expected, double tolerance)
{
    for (std::size_t axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(actual[axis], expected[axis], tolerance) << "axis " << axis;
    }
}

// A rigid volume-to-mid-sagittal transformation with no special axes: turns about two axes and a shift.
Matrix4 obliqueTmsp()
{
    Matrix4 first{};
    Matrix4 second{};
    rotate(first.data(), 0.3f, 1.0f, 2.0f, -0.5f);
    rotate(second.data(), -0.7f, 0.0f, 1.0f, 1.0f);
    Matrix4 Tmsp{};
    // The product second * first applies first to a point before second; the shift multiplied on
    // the left below acts last.
    multi(second.data(), 4, 4, first.data(), 4, 4, Tmsp.data());
    const Matrix4 shift = translation4(4.5f, -11.0f, 2.25f);
    // Tmsp is both right operand and output, so this relies on multi giving the correct product
    // when they overlap.
    multi(shift.data(), 4, 4, Tmsp.data(), 4, 4, Tmsp.data());
    return Tmsp;
}

}  // namespace

TEST(AcpcLineHasDirection, NeedsAPositiveFiniteLengthInTheNamedPlane)
{
    struct Case {
        const char* name;
        LandmarkPoint ac;
        LandmarkPoint pc;
        int secondAxis;
        bool expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The plane is spanned by x and secondAxis: 2 means x-z, as for levelling, and 1 means x-y, as
    // for the turn in ACPCtransform. Points 7 apart in y alone therefore have a direction for 1
    // but none for 2.
    const Case cases[] = {
        {"same point", {1, 2, 3, 1}, {1, 2, 3, 1}, 2, false},
        {"same point, in-plane", {1, 2, 3, 1}, {1, 2, 3, 1}, 1, false},
        {"apart in y only, across the plane", {1, 2, 3, 1}, {1, 9, 3, 1}, 2, false},
        {"apart in y only, in-plane", {1, 2, 3, 1}, {1, 9, 3, 1}, 1, true},
        {"apart in z only, in-plane", {1, 2, 3, 1}, {1, 2, 8, 1}, 1, false},
        {"apart in z only, across the plane", {1, 2, 3, 1}, {1, 2, 8, 1}, 2, true},
        {"apart in x", {1, 2, 3, 1}, {-1, 2, 3, 1}, 1, true},
        {"not a number", {nan, 2, 3, 1}, {1, 2, 3, 1}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(acpcLineHasDirection(c.ac, c.pc, c.secondAxis), c.expected);
    }
}

TEST(LevelAcrossMidSagittalPlane, PcBehindTheAcAtTheSameZLeavesEverythingUnturned)
{
    const Matrix4 original = obliqueTmsp();
    Matrix4 Tmsp = original;
    LandmarkPoint ac = {-12.0f, 3.0f, 2.5f, 1.0f};
    LandmarkPoint pc = {14.0f, 1.0f, 2.5f, 1.0f};
    LandmarkPoint rp = {30.0f, -20.0f, -1.0f, 1.0f};
    const LandmarkPoint acBefore = ac;
    const LandmarkPoint pcBefore = pc;
    const LandmarkPoint rpBefore = rp;
    levelAcrossMidSagittalPlane(Tmsp, ac, pc, rp);
    // Equality is exact: with no difference in z and the PC at the larger x, the turn must be the
    // identity without rounding residue.
    EXPECT_EQ(Tmsp, original);
    EXPECT_EQ(ac, acBefore);
    EXPECT_EQ(pc, pcBefore);
    EXPECT_EQ(rp, rpBefore);

    // The centring then shifts by exactly the common z.
    centreOnMidSagittalPlane(Tmsp, ac, pc, rp);
    // Built with the same multi call and operand order as a plain left-hand shift, so the sums
    // round alike and can be compared exactly.
    Matrix4 expected{};
    const Matrix4 shift = translation4(0.0f, 0.0f, -2.5f);
    multi(shift.data(), 4, 4, original.data(), 4, 4, expected.data());
    EXPECT_EQ(Tmsp, expected);
    EXPECT_EQ(ac, (LandmarkPoint{-12.0f, 3.0f, 0.0f, 1.0f}));
    EXPECT_EQ(pc, (LandmarkPoint{14.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(rp, (LandmarkPoint{30.0f, -20.0f, -3.5f, 1.0f}));
}

// Both points have z = 2, but the PC lies 10 mm towards negative x. Levelling must do more than
// equalise z: it has to point the line from AC to PC along positive x. The exact comparison leaves
// no room for the small residue that the sine of a rounded pi would give.
TEST(LevelAcrossMidSagittalPlane, PcInFrontOfTheAcIsTurnedHalfWayAround)
{
    Matrix4 Tmsp = identity4();
    LandmarkPoint ac = {5.0f, 1.0f, 2.0f, 1.0f};
    LandmarkPoint pc = {-5.0f, 4.0f, 2.0f, 1.0f};
    LandmarkPoint rp = {20.0f, 0.0f, 0.0f, 1.0f};
    levelAcrossMidSagittalPlane(Tmsp, ac, pc, rp);
    // 180 degrees about y: x and z change sign, y stays.
    EXPECT_EQ(Tmsp, (Matrix4{-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}));
    EXPECT_EQ(ac, (LandmarkPoint{-5.0f, 1.0f, -2.0f, 1.0f}));
    EXPECT_EQ(pc, (LandmarkPoint{5.0f, 4.0f, -2.0f, 1.0f}));
    EXPECT_EQ(rp, (LandmarkPoint{-20.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(LevelAcrossMidSagittalPlane, BringsTheAcpcLineIntoOnePlaneOfConstantZ)
{
    const Matrix4 original = obliqueTmsp();
    Matrix4 Tmsp = original;
    LandmarkPoint ac = {-11.0f, 2.0f, 3.0f, 1.0f};
    LandmarkPoint pc = {15.0f, -1.5f, -1.0f, 1.0f};
    LandmarkPoint rp = {33.0f, -19.0f, 4.0f, 1.0f};
    const LandmarkPoint acBefore = ac;
    const LandmarkPoint pcBefore = pc;
    const LandmarkPoint rpBefore = rp;
    levelAcrossMidSagittalPlane(Tmsp, ac, pc, rp);
    centreOnMidSagittalPlane(Tmsp, ac, pc, rp);
    // Before the calls, z is 3 at the AC and -1 at the PC, over 26 mm in x. Levelling makes the
    // two equal and centring then removes the common value, so both must end at 0.
    EXPECT_NEAR(ac[2], 0.0f, 1e-5);
    EXPECT_NEAR(pc[2], 0.0f, 1e-5);
    // A turn about y: y kept (up to the float rounding of the turn's 1 + c - c), distances kept, the
    // PC still behind the AC.
    EXPECT_NEAR(ac[1], acBefore[1], 1e-6);
    EXPECT_NEAR(pc[1], pcBefore[1], 1e-6);
    EXPECT_NEAR(distance(ac, pc), distance(acBefore, pcBefore), 1e-4);
    EXPECT_NEAR(distance(ac, rp), distance(acBefore, rpBefore), 1e-4);
    EXPECT_GT(pc[0], ac[0]);
    // Points and Tmsp move together: a volume point that Tmsp put at the old AC now lands on the new AC.
    const LandmarkPoint acInVolume = asPoint(mapPoint(inv4(original.data()), acBefore));
    expectNear(mapPoint(Tmsp, acInVolume), {ac[0], ac[1], ac[2]}, 1e-4);
}

TEST(ACPCtransform, IdentityWhenAcAndPcAlreadySitOnTheXAxisAboutTheOrigin)
{
    const Matrix4 Tmsp = identity4();
    const LandmarkPoint ac = {-13.5f, 0.0f, 0.0f, 1.0f};
    const LandmarkPoint pc = {13.5f, 0.0f, 0.0f, 1.0f};
    Matrix4 T{};
    ACPCtransform(T.data(), Tmsp.data(), ac.data(), pc.data());
    EXPECT_EQ(T, identity4());
}

TEST(ACPCtransform, PcBehindTheAcAtTheSameYOnlyShifts)
{
    const Matrix4 Tmsp = obliqueTmsp();
    const LandmarkPoint ac = {10.0f, 3.0f, 0.0f, 1.0f};
    const LandmarkPoint pc = {36.0f, 3.0f, 0.0f, 1.0f};
    Matrix4 T{};
    ACPCtransform(T.data(), Tmsp.data(), ac.data(), pc.data());
    Matrix4 expected{};
    // The midpoint is ((10 + 36) / 2, 3) = (23, 3), and its negative is the shift. It multiplies
    // Tmsp from the left because AC and PC are given in the frame Tmsp maps into.
    const Matrix4 shift = translation4(-23.0f, -3.0f, 0.0f);
    multi(shift.data(), 4, 4, Tmsp.data(), 4, 4, expected.data());
    EXPECT_EQ(T, expected);
}

TEST(ACPCtransform, PcInFrontOfTheAcIsTurnedHalfWayAround)
{
    const Matrix4 Tmsp = identity4();
    const LandmarkPoint ac = {5.0f, 2.0f, 0.0f, 1.0f};
    const LandmarkPoint pc = {-5.0f, 2.0f, 0.0f, 1.0f};
    Matrix4 T{};
    ACPCtransform(T.data(), Tmsp.data(), ac.data(), pc.data());
    // 180 degrees about z, then AC' = (-5, -2) is shifted to (-5, 0) and PC' = (5, -2) to (5, 0).
    EXPECT_EQ(T, (Matrix4{-1, 0, 0, 0, 0, -1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1}));
}

TEST(ACPCtransform, ReadsItsInputsOnly)
{
    // The arguments are non-const copies, so a write through their pointers would be legal and
    // would show in the comparisons below.
    const Matrix4 Tmsp = obliqueTmsp();
    Matrix4 TmspCopy = Tmsp;
    LandmarkPoint ac = {1.0f, 2.0f, 0.0f, 1.0f};
    LandmarkPoint pc = {20.0f, -3.0f, 0.0f, 1.0f};
    const LandmarkPoint acCopy = ac;
    const LandmarkPoint pcCopy = pc;
    Matrix4 T{};
    ACPCtransform(T.data(), TmspCopy.data(), ac.data(), pc.data());
    EXPECT_EQ(TmspCopy, Tmsp);
    EXPECT_EQ(ac, acCopy);
    EXPECT_EQ(pc, pcCopy);
}

TEST(ACPCtransform, AfterLevellingCarriesTheVolumesAcAndPcToMinusAndPlusHalfTheirDistance)
{
    // The detected points in mid-sagittal mm, tilted across and within the plane.
    const Matrix4 found = obliqueTmsp();
    const LandmarkPoint acFound = {-11.0f, 2.0f, 3.0f, 1.0f};
    const LandmarkPoint pcFound = {15.0f, -4.5f, -1.0f, 1.0f};
    // Taking the found points back through the inverse gives fixed volume positions, against which
    // the finished matrix can be judged independently of the updated ac and pc.
    const LandmarkPoint acInVolume = asPoint(mapPoint(inv4(found.data()), acFound));
    const LandmarkPoint pcInVolume = asPoint(mapPoint(inv4(found.data()), pcFound));
    // The full distance in three dimensions: differences of 26, -6.5 and -4 give about 27.1 mm, so
    // the points must land near x = -13.55 and 13.55.
    const double L = distance(acFound, pcFound);

    Matrix4 Tmsp = found;
    LandmarkPoint ac = acFound;
    LandmarkPoint pc = pcFound;
    LandmarkPoint rp = {40.0f, -20.0f, 1.0f, 1.0f};
    // The order matters: centring can bring both points to z = 0 only once levelling has given
    // them the same z, and ACPCtransform then works within that plane.
    levelAcrossMidSagittalPlane(Tmsp, ac, pc, rp);
    centreOnMidSagittalPlane(Tmsp, ac, pc, rp);
    Matrix4 T{};
    ACPCtransform(T.data(), Tmsp.data(), ac.data(), pc.data());

    expectNear(mapPoint(T, acInVolume), {-L / 2, 0.0, 0.0}, 1e-4);
    expectNear(mapPoint(T, pcInVolume), {L / 2, 0.0, 0.0}, 1e-4);
    // Rigid: the rotation block is orthonormal with determinant 1.
    const float rotation[9] = {T[0], T[1], T[2], T[4], T[5], T[6], T[8], T[9], T[10]};
    // The row products below would also accept a reflection, whose determinant is -1; this check
    // rules it out.
    EXPECT_NEAR(det3(rotation), 1.0f, 1e-6);
    for (std::size_t a = 0; a < 3; a++) {
        for (std::size_t b = 0; b < 3; b++) {
            const double product = static_cast<double>(rotation[a * 3]) * rotation[b * 3] +
                                   static_cast<double>(rotation[a * 3 + 1]) * rotation[b * 3 + 1] +
                                   static_cast<double>(rotation[a * 3 + 2]) * rotation[b * 3 + 2];
            // Each row times itself must give 1 and times another row 0.
            EXPECT_NEAR(product, a == b ? 1.0 : 0.0, 1e-6) << a << "," << b;
        }
    }
    // The bottom row is compared exactly, because any other value would make the matrix more than
    // a rotation and a shift.
    EXPECT_EQ(T[12], 0.0f);
    EXPECT_EQ(T[13], 0.0f);
    EXPECT_EQ(T[14], 0.0f);
    EXPECT_EQ(T[15], 1.0f);
}

TEST(AllFinite, RefusesNotANumberAndInfinityAnywhere)
{
    Matrix4 matrix = identity4();
    EXPECT_TRUE(allFinite(matrix.data(), 16));
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()}) {
        // The first and last entries catch a scan that starts late or stops early.
        for (const std::size_t at : {std::size_t{0}, std::size_t{15}}) {
            SCOPED_TRACE(at);
            // A fresh copy each time leaves exactly one bad entry, so no earlier one can cause the
            // refusal.
            Matrix4 spoiled = matrix;
            spoiled[at] = bad;
            EXPECT_FALSE(allFinite(spoiled.data(), 16));
        }
    }
}
