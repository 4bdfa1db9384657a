#include "msp/plane_transform.h"

#include <algorithm>
#include <cmath>

Matrix4 planeTransform(float a, float b, float c, const float* P)
{
    const float m = std::sqrt(a * a + b * b + c * c);
    float alpha = a / m, beta = b / m, gamma = c / m;
    const float d = 1.0f / m;  // distance of the plane from the grid centre, mm

    // Carry the plane's point nearest the grid centre to the origin.
    Matrix4 M = identity4();
    M[3] = -alpha * d;
    M[7] = -beta * d;
    M[11] = -gamma * d;

    // The same plane with its normal towards +z (left); M already moved it.
    if (gamma < 0.0f) {
        a = -a;
        b = -b;
        alpha = -alpha;
        beta = -beta;
        gamma = -gamma;
    }
    // Turn the normal onto (0, 0, 1) about normal x (0, 0, 1), without turning about the third axis.
    // The arc cosine is taken in double and then rounded: a float arc cosine can miss the nearest float.
    const float theta = static_cast<float>(std::acos(static_cast<double>(std::min(gamma, 1.0f))));
    Matrix4 R{};
    rotate(R.data(), theta, b, -a, 0.0f);

    Matrix4 Tmsp{};
    multi(M.data(), 4, 4, P, 4, 4, Tmsp.data());
    multi(R.data(), 4, 4, Tmsp.data(), 4, 4, Tmsp.data());
    return Tmsp;
}
