/*
 * Float matrix operations for 4x4 transformations and small general products. The inverse is
 * assembled from the other pieces: minor4 cuts out 3x3 blocks, det3 evaluates them, the signed
 * results are transposed by trans and divided by det4. The rotation by angle passes its cosine and
 * sine to the overload that builds the matrix.
 */
#include "linalg/matrix.h"

#include <cmath>
#include <cstdio>


Matrix4 identity4()
{
    Matrix4 identity{};
    // Diagonal elements of a row-major 4x4 matrix lie 5 apart.
    identity[0] = identity[5] = identity[10] = identity[15] = 1.0f;
    return identity;
}

Matrix4 translation4(float tx, float ty, float tz)
{
    Matrix4 shift = identity4();
    shift[3] = tx;
    shift[7] = ty;
    shift[11] = tz;
    return shift;
}

void multi(const float* A, int ra, int ca, const float* B, int rb, int cb, float* P)
{
    // Checked before anything is written. P needs room for ra * cb floats, which may exceed the
    // size of either operand.
    if (ca != rb) {
        std::printf("Warning: incompatible matrix dimensions\n");
        return;
    }
    // The product goes to a temporary first, so P may alias A or B: every entry is computed from the
    // operands as they were before the call.
    std::vector<float> product(static_cast<std::size_t>(ra) * static_cast<std::size_t>(cb), 0.0f);
    for (int i = 0; i < ra; i++) {
        for (int j = 0; j < cb; j++) {
            // A product of two floats is exact in double, so rounding happens only in the
            // additions and in the final narrowing.
            double sum = 0.0;
            for (int k = 0; k < rb; k++) {
                sum += static_cast<double>(A[i * ca + k]) * static_cast<double>(B[k * cb + j]);
            }
            product[static_cast<std::size_t>(i) * static_cast<std::size_t>(cb) + static_cast<std::size_t>(j)] =
                static_cast<float>(sum);
        }
    }
    for (std::size_t index = 0; index < product.size(); index++) {
        P[index] = product[index];
    }
}

float det3(const float* A)
{
    const double a0 = A[0], a1 = A[1], a2 = A[2], a3 = A[3], a4 = A[4], a5 = A[5], a6 = A[6], a7 = A[7], a8 = A[8];
    // Each product takes one factor from every row and every column; the three added ones follow
    // the wrapped diagonals, the three subtracted ones the opposite diagonals.
    return static_cast<float>(a0 * a4 * a8 + a1 * a5 * a6 + a2 * a3 * a7 - a2 * a4 * a6 - a0 * a5 * a7 - a1 * a3 * a8);
}

namespace {

// The 3x3 matrix left of a 4x4 matrix after deleting one row and one column, the remaining rows and
// columns in their order.
std::array<float, 9> minor4(const float* A, int deletedRow, int deletedColumn)
{
    std::array<float, 9> minor{};
    // Runs from 0 to 8 as the entries are packed row by row. Deleting row 0 and column 1 starts
    // the minor with A[4], A[6], A[7].
    int next = 0;
    for (int row = 0; row < 4; row++) {
        if (row == deletedRow) {
            continue;
        }
        for (int column = 0; column < 4; column++) {
            if (column != deletedColumn) {
                minor[static_cast<std::size_t>(next++)] = A[row * 4 + column];
            }
        }
    }
    return minor;
}

}  // namespace

float det4(const float* A)
{
    // The running total is a float, rounded after every term.
    float total = 0.0f;
    for (int column = 0; column < 4; column++) {
        // Only minors of the first row are needed, and their signs alternate starting with plus at
        // column 0.
        const float term = A[column] * det3(minor4(A, 0, column).data());
        total = (column % 2 == 0) ? total + term : total - term;
    }
    return total;
}

Matrix4 inv4(const float* A)
{
    Matrix4 cofactor{};
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            // The cofactor is the minor's determinant with a checkerboard sign, positive where row
            // + column is even.
            const float minorDeterminant = det3(minor4(A, row, column).data());
            cofactor[static_cast<std::size_t>(row * 4 + column)] =
                ((row + column) % 2 == 0) ? minorDeterminant : -minorDeterminant;
        }
    }
    // Entry (i, j) of the inverse uses the cofactor of (j, i), hence the transpose before the
    // division.
    const std::vector<float> adjugate = trans(cofactor.data(), 4, 4);
    const float determinant = det4(A);
    Matrix4 inverse{};
    for (std::size_t index = 0; index < 16; index++) {
        inverse[index] = adjugate[index] / determinant;
    }
    return inverse;
}

std::vector<float> trans(const float* A, int r, int c)
{
    std::vector<float> transpose(static_cast<std::size_t>(r) * static_cast<std::size_t>(c), 0.0f);
    for (int i = 0; i < r; i++) {
        for (int j = 0; j < c; j++) {
            // The result has rows of length r, not c: in a 2 x 3 matrix, element (0, 2) moves from
            // index 2 to index 2 * 2 + 0 = 4.
            transpose[static_cast<std::size_t>(j) * static_cast<std::size_t>(r) + static_cast<std::size_t>(i)] =
                A[i * c + j];
        }
    }
    return transpose;
}

void rotate(float* R, float theta, float ax, float ay, float az)
{
    rotate(R, std::cos(theta), std::sin(theta), ax, ay, az);
}

void rotate(float* R, float c, float s, float ax, float ay, float az)
{
    // The identity supplies the last row and the translation column, which the formulas below do
    // not write, and is already the full answer for a zero axis.
    const Matrix4 identity = identity4();
    for (std::size_t index = 0; index < 16; index++) {
        R[index] = identity[index];
    }
    // Must precede the normalisation, which would otherwise divide 0 by 0.
    if (ax == 0.0f && ay == 0.0f && az == 0.0f) {
        return;
    }
    // The axis may have any non-zero length, because only its direction enters the matrix.
    const float n = std::sqrt(ax * ax + ay * ay + az * az);
    const float x = ax / n;
    const float y = ay / n;
    const float z = az / n;
    // Rodrigues' formula c*I + (1 - c)*u*u' + s*[u]x, in single precision.
    R[0] = x * x + c - c * x * x;
    // For the z axis with c = 0 and s = 1 this is -1 and R[4] is +1, so the x axis turns onto the
    // y axis.
    R[1] = x * y - c * x * y - s * z;
    R[2] = x * z - c * x * z + s * y;
    R[4] = x * y - c * x * y + s * z;
    R[5] = y * y + c - c * y * y;
    R[6] = y * z - c * y * z - s * x;
    R[8] = x * z - c * x * z - s * y;
    R[9] = y * z - c * y * z + s * x;
    R[10] = z * z + c - c * z * z;
}
