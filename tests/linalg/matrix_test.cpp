/*
 * Checks the small matrix routines on row-major float arrays: product, determinants, inverse,
 * transpose, rotation and translation. Points are column vectors, so in a product the right-hand
 * matrix acts first and a translation sits in entries 3, 7 and 11. Later tests lean on earlier
 * routines: rotate and translation4 supply the inputs for multi and inv4, and multi and trans in
 * turn check the inverses. Results that float can hold are compared exactly, the others within a
 * small tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "linalg/matrix.h"

namespace {

// M*p for the column vector (x, y, z, 1), in double so the test adds no float rounding of its own.
std::array<double, 3> apply(const Matrix4& M, double x, double y, double z)
{
    std::array<double, 3> mapped{};
    for (std::size_t row = 0; row < 3; row++) {
        mapped[row] = M[row * 4] * x + M[row * 4 + 1] * y + M[row * 4 + 2] * z + M[row * 4 + 3];
    }
    return mapped;
}

}  // namespace

TEST(Identity4, OnesOnTheDiagonalOnly)
{
    const Matrix4 identity = identity4();
    for (std::size_t index = 0; index < 16; index++) {
        // In row-major order the diagonal entries are 0, 5, 10 and 15, the multiples of 5.
        EXPECT_EQ(identity[index], index % 5 == 0 ? 1.0f : 0.0f) << index;
    }
}

TEST(Multi, NonSquareProduct)
{
    const float A[6] = {1, 2, 3, 4, 5, 6};     // 2x3
    const float B[6] = {7, 8, 9, 10, 11, 12};  // 3x2
    float P[4] = {};
    // Each operand is followed by its rows and columns, and the result takes the rows of the first
    // and the columns of the second. P[0] is 1*7 + 2*9 + 3*11 = 58.
    multi(A, 2, 3, B, 3, 2, P);
    EXPECT_EQ(P[0], 58.0f);
    EXPECT_EQ(P[1], 64.0f);
    EXPECT_EQ(P[2], 139.0f);
    EXPECT_EQ(P[3], 154.0f);
}

TEST(Multi, ResultMayOverwriteEitherOperand)
{
    // A applies a translation after B's rotation about z; the order shows in the translation column.
    Matrix4 rotation{};
    // The five-number form takes the cosine and sine in place of an angle; 0 and 1 make an exact
    // quarter turn, so the comparisons below can be exact.
    rotate(rotation.data(), 0.0f, 1.0f, 0.0f, 0.0f, 1.0f);
    const Matrix4 shift = translation4(1.0f, 2.0f, 3.0f);

    Matrix4 expected{};
    // The shift acts last, so the translation column stays (1, 2, 3). In the other order it would
    // be turned to (-2, 1, 3).
    multi(shift.data(), 4, 4, rotation.data(), 4, 4, expected.data());

    Matrix4 rightOperand = rotation;
    // The result shares storage with an operand. Entries written too early would be read again as
    // input for later ones, and the outcome would differ from the product made in separate
    // storage.
    multi(shift.data(), 4, 4, rightOperand.data(), 4, 4, rightOperand.data());
    EXPECT_EQ(rightOperand, expected);

    Matrix4 leftOperand = shift;
    multi(leftOperand.data(), 4, 4, rotation.data(), 4, 4, leftOperand.data());
    EXPECT_EQ(leftOperand, expected);

    Matrix4 square = shift;
    // Both operands and the result are one array here; applying the shift twice doubles it.
    multi(square.data(), 4, 4, square.data(), 4, 4, square.data());
    EXPECT_EQ(square, translation4(2.0f, 4.0f, 6.0f));
}

TEST(Multi, SumsInDoublePrecision)
{
    // 1e8 + 1 - 1e8 loses the 1 when summed in float; a double sum keeps it.
    const float row[3] = {1e8f, 1.0f, -1e8f};
    const float column[3] = {1.0f, 1.0f, 1.0f};
    float P = 0.0f;
    multi(row, 1, 3, column, 3, 1, &P);
    EXPECT_EQ(P, 1.0f);
}

TEST(Multi, IncompatibleDimensionsWarnAndLeaveResult)
{
    const float A[6] = {1, 2, 3, 4, 5, 6};
    float P[4] = {-1, -2, -3, -4};
    testing::internal::CaptureStdout();
    // The inner dimensions are 3 and 2, so no product exists. The preset values of P show that
    // nothing was written before the check.
    multi(A, 2, 3, A, 2, 3, P);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: incompatible matrix dimensions\n");
    EXPECT_EQ(P[0], -1.0f);
    EXPECT_EQ(P[1], -2.0f);
    EXPECT_EQ(P[2], -3.0f);
    EXPECT_EQ(P[3], -4.0f);
}

TEST(Det3, SarrusRule)
{
    struct Case {
        std::array<float, 9> matrix;
        float expected;
    };
    // The second case expands along its first row: 2*(0*5 + 1*4) + 3*(2*5 + 1*1) + 1*(2*4 - 0*1) =
    // 8 + 33 + 8 = 49.
    const Case cases[] = {
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, 1.0f},
        {{2, -3, 1, 2, 0, -1, 1, 4, 5}, 49.0f},
        {{1, 2, 3, 4, 5, 6, 1, 2, 3}, 0.0f},   // two equal rows
        {{0, 1, 0, 1, 0, 0, 0, 0, 1}, -1.0f},  // one swap
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::PrintToString(row.matrix));
        EXPECT_EQ(det3(row.matrix.data()), row.expected);
    }
}

TEST(Det4, LaplaceExpansion)
{
    struct Case {
        Matrix4 matrix;
        float expected;
    };
    // A translation keeps volume whatever its shift, a scaling multiplies its factors (2*3*4 =
    // 24), and swapping two axes flips the sign.
    const Case cases[] = {
        {identity4(), 1.0f},
        {translation4(5, -6, 7), 1.0f},
        {{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}, 24.0f},
        {{1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2}, 72.0f},
        {{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -1.0f},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::PrintToString(row.matrix));
        EXPECT_EQ(det4(row.matrix.data()), row.expected);
    }
}

TEST(Inv4, TranslationInvertsToOppositeTranslation)
{
    EXPECT_EQ(inv4(translation4(1.5f, -2.0f, 40.25f).data()), translation4(-1.5f, 2.0f, -40.25f));
}

TEST(Inv4, RotationInvertsToItsTranspose)
{
    Matrix4 rotation{};
    rotate(rotation.data(), 0.7f, 1.0f, -2.0f, 0.5f);
    rotation[3] = 0.0f;
    const Matrix4 inverse = inv4(rotation.data());
    // The rows of a rotation are orthonormal, so its transpose is its inverse, and trans gives a
    // reference that involves no division.
    const std::vector<float> transpose = trans(rotation.data(), 4, 4);
    for (std::size_t index = 0; index < 16; index++) {
        EXPECT_NEAR(inverse[index], transpose[index], 1e-6f) << index;
    }
}

TEST(Inv4, RigidTransformTimesInverseIsIdentity)
{
    Matrix4 rigid{};
    rotate(rigid.data(), -1.2f, 0.3f, 0.4f, -0.8f);
    // The shift is set after rotate, which writes the whole matrix and would reset these entries
    // to 0.
    rigid[3] = 12.0f;
    rigid[7] = -30.5f;
    rigid[11] = 7.0f;
    const Matrix4 inverse = inv4(rigid.data());
    Matrix4 product{};
    multi(inverse.data(), 4, 4, rigid.data(), 4, 4, product.data());
    const Matrix4 identity = identity4();
    for (std::size_t index = 0; index < 16; index++) {
        // The tolerance is wider than for the pure rotation, since a shift of 30.5 scales up the
        // rounding errors of the rotation entries.
        EXPECT_NEAR(product[index], identity[index], 1e-5f) << index;
    }
}

TEST(Inv4, SignedPermutationAndScaling)
{
    // Maps (i, j, k) to (-k, 2i, j) plus a shift; its inverse is exact in float.
    const Matrix4 matrix = {0, 0, -1, 4, 2, 0, 0, 6, 0, 1, 0, -8, 0, 0, 0, 1};
    // Solving x = -k + 4, y = 2i + 6, z = j - 8 gives i = 0.5y - 3, j = z + 8 and k = -x + 4,
    // which are the three rows.
    const Matrix4 expected = {0, 0.5f, 0, -3, 0, 0, 1, 8, -1, 0, 0, 4, 0, 0, 0, 1};
    EXPECT_EQ(inv4(matrix.data()), expected);
}

TEST(Trans, NonSquareTranspose)
{
    const float A[6] = {1, 2, 3, 4, 5, 6};  // 2x3
    // Entry (r, c) moves to index c * 2 + r: the 2 at row 0, column 1 goes to index 2.
    EXPECT_EQ(trans(A, 2, 3), (std::vector<float>{1, 4, 2, 5, 3, 6}));
}

TEST(Rotate, QuarterTurnAboutZMapsXToY)
{
    Matrix4 R{};
    rotate(R.data(), std::numbers::pi_v<float> / 2, 0.0f, 0.0f, 1.0f);
    const auto mapped = apply(R, 1, 0, 0);
    // Pi / 2 rounded to float is slightly too large, so its cosine is about -4e-8 and not 0.
    EXPECT_NEAR(mapped[0], 0.0, 1e-7);
    EXPECT_NEAR(mapped[1], 1.0, 1e-7);
    EXPECT_EQ(mapped[2], 0.0);
    EXPECT_EQ(R[3], 0.0f);
    EXPECT_EQ(R[7], 0.0f);
    EXPECT_EQ(R[11], 0.0f);
    EXPECT_EQ(R[15], 1.0f);
}

TEST(Rotate, RightHandRuleAboutEachAxis)
{
    // Cosine form with an exact quarter turn: each axis carries the next one to the one after it.
    struct Case {
        std::array<float, 3> axis;
        std::array<double, 3> from;
        std::array<double, 3> to;
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::PrintToString(row.axis));
        Matrix4 R{};
        rotate(R.data(), 0.0f, 1.0f, row.axis[0], row.axis[1], row.axis[2]);
        EXPECT_EQ(apply(R, row.from[0], row.from[1], row.from[2]), row.to);
    }
}

TEST(Rotate, ZeroAngleOrZeroAxisGivesIdentity)
{
    Matrix4 R{};
    R.fill(9.0f);
    // An angle of 0 about a real axis may carry rounding from normalising the axis, hence the
    // tolerance. The zero axis below must give the identity exactly, with no NaN from a division
    // by its length.
    rotate(R.data(), 0.0f, 0.3f, -0.2f, 0.9f);
    for (std::size_t index = 0; index < 16; index++) {
        EXPECT_NEAR(R[index], identity4()[index], 1e-7f) << index;
    }
    R.fill(9.0f);
    rotate(R.data(), 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(R, identity4());
    R.fill(9.0f);
    // The zero axis takes precedence over the given cosine and sine, which would otherwise scale
    // the matrix.
    rotate(R.data(), 0.5f, 0.5f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(R, identity4());
}

TEST(Rotate, AxisLengthDoesNotMatter)
{
    // (3, 6, 6) has length 9 and (1, 2, 2) length 3: both normalise to the same floats.
    Matrix4 unitLength{};
    Matrix4 longer{};
    rotate(unitLength.data(), 0.9f, 1.0f, 2.0f, 2.0f);
    rotate(longer.data(), 0.9f, 3.0f, 6.0f, 6.0f);
    EXPECT_EQ(longer, unitLength);

    // The axis itself is left in place.
    const auto mapped = apply(longer, 1.0 / 3, 2.0 / 3, 2.0 / 3);
    EXPECT_NEAR(mapped[0], 1.0 / 3, 1e-6);
    EXPECT_NEAR(mapped[1], 2.0 / 3, 1e-6);
    EXPECT_NEAR(mapped[2], 2.0 / 3, 1e-6);
}

TEST(Rotate, CosineFormTakesCosineAndSineAsGiven)
{
    // Not a rotation: c and s are used unchecked, here doubling every length in the xy plane.
    Matrix4 R{};
    rotate(R.data(), 2.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(R[0], 2.0f);
    EXPECT_EQ(R[5], 2.0f);
    EXPECT_EQ(R[10], 1.0f);
    EXPECT_EQ(R[1], 0.0f);
}

TEST(Translation4, MovesAPointAndLeavesADirectionAlone)
{
    const Matrix4 shift = translation4(1.5f, -2.0f, 4.0f);
    const float point[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const float direction[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float moved[4];
    // The fourth component multiplies the translation column: 1 adds the shift (1 + 1.5 = 2.5) and
    // 0 cancels it.
    multi(shift.data(), 4, 4, point, 4, 1, moved);
    EXPECT_EQ(moved[0], 2.5f);
    EXPECT_EQ(moved[1], -1.0f);
    EXPECT_EQ(moved[2], 5.0f);
    EXPECT_EQ(moved[3], 1.0f);
    multi(shift.data(), 4, 4, direction, 4, 1, moved);
    EXPECT_EQ(moved[0], 1.0f);
    EXPECT_EQ(moved[1], 1.0f);
    EXPECT_EQ(moved[2], 1.0f);
    EXPECT_EQ(moved[3], 0.0f);
}
