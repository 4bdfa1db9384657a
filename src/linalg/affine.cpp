/*
 * Double-precision arithmetic on row-major affine matrices: widening from float, mapping points,
 * inverting and composing. Point mapping and inversion take the last row to be 0, 0, 0, 1 without
 * reading it, whereas composition multiplies all four rows.
 */
#include "linalg/affine.h"

Affine4 widen(const Matrix4& matrix)
{
    Affine4 wide{};
    for (std::size_t entry = 0; entry < 16; entry++) {
        wide[entry] = static_cast<double>(matrix[entry]);
    }
    return wide;
}

Point3 applyAffine(const Affine4& transformation, const Point3& point)
{
    Point3 image{};
    for (std::size_t row = 0; row < 3; row++) {
        const double* r = &transformation[row * 4];
        image[row] = r[0] * point[0] + r[1] * point[1] + r[2] * point[2] + r[3];
    }
    return image;
}

Affine4 inverseAffine(const Affine4& t)
{
    // The linear part by its adjugate over the determinant; the translation follows as -inverse*t.
    const double a = t[0], b = t[1], c = t[2], d = t[4], e = t[5], f = t[6], g = t[8], h = t[9], k = t[10];
    // These first-row cofactors serve twice: expanded along that row they give the determinant,
    // and divided by it they become the first column of the inverse.
    const double cofactorA = e * k - f * h;
    const double cofactorB = -(d * k - f * g);
    const double cofactorC = d * h - e * g;
    const double determinant = a * cofactorA + b * cofactorB + c * cofactorC;
    Affine4 inverse{};
    inverse[0] = cofactorA / determinant;
    inverse[1] = -(b * k - c * h) / determinant;
    inverse[2] = (b * f - c * e) / determinant;
    inverse[4] = cofactorB / determinant;
    inverse[5] = (a * k - c * g) / determinant;
    inverse[6] = -(a * f - c * d) / determinant;
    inverse[8] = cofactorC / determinant;
    inverse[9] = -(a * h - b * g) / determinant;
    inverse[10] = (a * e - b * d) / determinant;
    // Runs after the nine linear entries are final, since each row's translation is computed from
    // them. A scale of 2 with translation 6 along one axis inverts to scale 0.5 and translation
    // -(0.5 * 6) = -3.
    for (std::size_t row = 0; row < 3; row++) {
        const double* r = &inverse[row * 4];
        inverse[row * 4 + 3] = -(r[0] * t[3] + r[1] * t[7] + r[2] * t[11]);
    }
    inverse[15] = 1.0;
    return inverse;
}

Affine4 composeAffine(const Affine4& A, const Affine4& B)
{
    // Zero-initialised and separate from A and B, so both operands stay intact while entries are
    // formed.
    Affine4 product{};
    for (std::size_t row = 0; row < 4; row++) {
        for (std::size_t column = 0; column < 4; column++) {
            double sum = 0.0;
            for (std::size_t m = 0; m < 4; m++) {
                sum += A[row * 4 + m] * B[m * 4 + column];
            }
            product[row * 4 + column] = sum;
        }
    }
    return product;
}
