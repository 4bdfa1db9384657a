/*
 * Moves points and planes between voxel indices, centred millimetres and other affine frames, in
 * double precision. Matrices are stored row by row with the translation in entries 3, 7 and 11,
 * and points are column vectors. Planes travel the other way, as rows of four coefficients
 * multiplied from the left, and both plane functions finish in one helper that restores the unit
 * normal. No state is kept between calls.
 */
#include "front/landmark_frames.h"

#include <cmath>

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
    // Only the top three rows are used and nothing is divided by a fourth coordinate, so the
    // matrix must have 0 0 0 1 as its bottom row.
    Point3 image{};
    for (std::size_t row = 0; row < 3; row++) {
        const double* r = &transformation[row * 4];
        image[row] = r[0] * point[0] + r[1] * point[1] + r[2] * point[2] + r[3];
    }
    return image;
}

// Expects a bottom row of 0 0 0 1, which it does not read, and a linear part with a non-zero
// determinant.
Affine4 inverseAffine(const Affine4& t)
{
    // The linear part by its adjugate over the determinant; the translation follows as -inverse*t.
    const double a = t[0], b = t[1], c = t[2], d = t[4], e = t[5], f = t[6], g = t[8], h = t[9], k = t[10];
    const double cofactorA = e * k - f * h;
    const double cofactorB = -(d * k - f * g);
    const double cofactorC = d * h - e * g;
    // Expansion along the first row. The same three cofactors return below as the first column of
    // the inverse.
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
    // This needs the finished linear part of the inverse. For a scale of 2 and a shift of 10, the
    // inverse has scale 0.5 and shift -(0.5 * 10) = -5, so 1 goes to 12 and back to 1.
    for (std::size_t row = 0; row < 3; row++) {
        const double* r = &inverse[row * 4];
        inverse[row * 4 + 3] = -(r[0] * t[3] + r[1] * t[7] + r[2] * t[11]);
    }
    inverse[15] = 1.0;
    return inverse;
}

// The product applies B first and then A; swapping the arguments gives a different map.
Affine4 composeAffine(const Affine4& A, const Affine4& B)
{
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

Point3 voxelIndexOf(const dim& grid, const Point3& centredMm)
{
    // The centre of the grid is centred mm 0. With 256 voxels of 1 mm, 0 mm gives index 127.5,
    // halfway between voxels 127 and 128. The result is neither rounded nor limited to the grid.
    return {centredMm[0] / grid.dx + (grid.nx - 1) * 0.5, centredMm[1] / grid.dy + (grid.ny - 1) * 0.5,
            centredMm[2] / grid.dz + (grid.nz - 1) * 0.5};
}

Affine4 voxelToCentredMm(const dim& grid)
{
    // The inverse of voxelIndexOf. With 5 voxels of 2 mm the shift is -4, so indices 0 to 4 land
    // on -4 to 4 mm.
    Affine4 transformation{};
    transformation[0] = grid.dx;
    transformation[3] = -(grid.nx - 1) * 0.5 * grid.dx;
    transformation[5] = grid.dy;
    transformation[7] = -(grid.ny - 1) * 0.5 * grid.dy;
    transformation[10] = grid.dz;
    transformation[11] = -(grid.nz - 1) * 0.5 * grid.dz;
    transformation[15] = 1.0;
    return transformation;
}

namespace {

// The plane whose coefficients (a, b, c, e) satisfy a*x + b*y + c*z + e = 0, scaled to a unit normal.
PlaneEquation planeOfCoefficients(const std::array<double, 4>& coefficients)
{
    const double length = std::sqrt(coefficients[0] * coefficients[0] + coefficients[1] * coefficients[1] +
                                    coefficients[2] * coefficients[2]);
    // Dividing all four coefficients by one length keeps the same points on the plane. The last
    // one changes sign because the offset stands on the other side of the equation: (0, 0, 2, -6)
    // becomes normal (0, 0, 1) with offset 3. The first three must not all be zero.
    return {{coefficients[0] / length, coefficients[1] / length, coefficients[2] / length}, -coefficients[3] / length};
}

}  // namespace

PlaneEquation midSagittalPlaneInVolume(const Matrix4& Tmsp)
{
    // A volume point p lies on the plane when the z row of Tmsp maps it to 0.
    const Affine4 wide = widen(Tmsp);
    return planeOfCoefficients({wide[8], wide[9], wide[10], wide[11]});
}

// Uses the map as given, without inverting it. For the plane z = 5 and a map that adds 2 to z, the
// row (0, 0, 1, -5) becomes (0, 0, 1, -3), the plane z = 3, whose points the map does send to z =
// 5. A map that scales changes the length of the normal, hence the final rescaling.
PlaneEquation planeInFrame(const PlaneEquation& plane, const Affine4& otherFrameToPlaneFrame)
{
    // Row vector (normal, -offset) times the map: the coefficients of the same points in the other frame.
    const std::array<double, 4> row = {plane.normal[0], plane.normal[1], plane.normal[2], -plane.offset};
    std::array<double, 4> coefficients{};
    for (std::size_t column = 0; column < 4; column++) {
        for (std::size_t m = 0; m < 4; m++) {
            coefficients[column] += row[m] * otherFrameToPlaneFrame[m * 4 + column];
        }
    }
    return planeOfCoefficients(coefficients);
}
