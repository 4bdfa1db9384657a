#include "linalg/plane_equation.h"

#include <cmath>

namespace {

// The plane whose coefficients (a, b, c, e) satisfy a*x + b*y + c*z + e = 0, scaled to a unit normal.
PlaneEquation planeOfCoefficients(const std::array<double, 4>& coefficients)
{
    const double length = std::sqrt(coefficients[0] * coefficients[0] + coefficients[1] * coefficients[1] +
                                    coefficients[2] * coefficients[2]);
    return {{coefficients[0] / length, coefficients[1] / length, coefficients[2] / length}, -coefficients[3] / length};
}

}  // namespace

PlaneEquation midSagittalPlaneInVolume(const Matrix4& Tmsp)
{
    // A volume point p lies on the plane when the z row of Tmsp maps it to 0.
    const Affine4 wide = widen(Tmsp);
    return planeOfCoefficients({wide[8], wide[9], wide[10], wide[11]});
}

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
