#include "msp/direction_fan.h"

#include <cmath>

namespace {

constexpr int ringCount = 11;

}  // namespace

std::vector<PlaneDirection> candidateDirections()
{
    const double pi = 4.0 * std::atan(1.0);
    const double step = 2.0 * pi / 180.0;  // 2 degrees, both between rings and along a ring

    // ringEnd[b]: the summed circumference on the unit sphere of rings 1 .. b. Laying the arc
    // m*step along the rings one after the other puts direction m on ring b when
    // ringEnd[b-1] < m*step <= ringEnd[b].
    std::array<double, ringCount + 1> ringEnd{};
    for (int b = 1; b <= ringCount; b++) {
        ringEnd[b] = ringEnd[b - 1] + 2.0 * pi * std::sin(b * step);
    }
    const int count = static_cast<int>(ringEnd[ringCount] / step) + 1;

    std::vector<PlaneDirection> directions(static_cast<std::size_t>(count));  // direction 0: the pole
    for (int m = 1; m < count; m++) {
        const double arc = m * step;
        int b = 1;
        while (b < ringCount && !(ringEnd[b - 1] < arc && arc <= ringEnd[b])) {
            b++;
        }
        const double theta = b * step;
        directions[static_cast<std::size_t>(m)] = {theta, (arc - ringEnd[b - 1]) / std::sin(theta)};
    }
    return directions;
}

std::array<float, 3> unitNormal(const PlaneDirection& direction)
{
    return {static_cast<float>(std::sin(direction.theta) * std::cos(direction.phi)),
            static_cast<float>(std::sin(direction.theta) * std::sin(direction.phi)),
            static_cast<float>(std::cos(direction.theta))};
}
