#include "train/seeded_random.h"

#include <cmath>
#include <numbers>

double SeededRandom::uniform(double low, double high)
{
    // The top 53 bits make a double on [0, 1) with every value equally likely.
    const double unit = static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    return low + (high - low) * unit;
}

double SeededRandom::normal()
{
    const double u1 = 1.0 - uniform(0.0, 1.0);  // on (0, 1], so the logarithm is finite
    const double u2 = uniform(0.0, 1.0);
    return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
}
