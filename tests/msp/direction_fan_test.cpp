/*
 * Checks the fan of plane directions tried around the third axis, and the unit normals made from
 * them. The fan starts at the pole and then runs through rings of constant theta, 2 to 22 degrees
 * in steps of 2. Directions are spaced by 2 degrees of arc along the rings, and arc left over at
 * the end of one ring carries into the next. The tests check the counts, the order, the spacing
 * and the conversion to float.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "msp/direction_fan.h"

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

TEST(CandidateDirections, FanHoldsThePoleAndElevenRingsOf409Directions)
{
    const std::vector<PlaneDirection> directions = candidateDirections();
    ASSERT_EQ(directions.size(), 410u);
    EXPECT_EQ(directions[0].theta, 0.0);
    EXPECT_EQ(directions[0].phi, 0.0);

    // Ring b is 180 * sin(2b degrees) steps long. Because of the carried arc the count may round
    // up: ring 3 measures about 18.8 steps and holds 19 directions.
    const int expectedRings[11] = {6, 12, 19, 25, 31, 38, 43, 50, 56, 61, 68};
    int ring[12] = {};
    for (std::size_t m = 1; m < directions.size(); m++) {
        const int b = static_cast<int>(std::lround(directions[m].theta / (2.0 * degree)));
        // Fatal, because b indexes ring just below; its entry 0 stays unused, as the pole is
        // checked on its own.
        ASSERT_GE(b, 1);
        ASSERT_LE(b, 11);
        EXPECT_NEAR(directions[m].theta, 2.0 * b * degree, 1e-15);
        ring[b]++;
        // Rings are visited in order, each by increasing azimuth.
        if (directions[m - 1].theta == directions[m].theta) {
            // Strictly increasing azimuth also rules out a repeated direction within a ring.
            EXPECT_GT(directions[m].phi, directions[m - 1].phi) << "direction " << m;
        } else {
            EXPECT_GT(directions[m].theta, directions[m - 1].theta) << "direction " << m;
        }
    }
    for (int b = 1; b <= 11; b++) {
        SCOPED_TRACE(b);
        EXPECT_EQ(ring[b], expectedRings[b - 1]);
    }
}

TEST(CandidateDirections, FirstRingStartsOneRadianAlongAndStepsTwoDegreesOfArc)
{
    // The first ring's circumference is 2*pi*sin(2 deg); direction m sits at arc 2m degrees, so its
    // azimuth is m * (2 deg)/sin(2 deg): 57.3, 114.6, ... 343.8 degrees.
    const std::vector<PlaneDirection> directions = candidateDirections();
    const double expected[6] = {57.3, 114.6, 171.9, 229.2, 286.5, 343.8};
    for (int m = 1; m <= 6; m++) {
        SCOPED_TRACE(m);
        EXPECT_NEAR(directions[m].phi / degree, expected[m - 1], 0.05);
        EXPECT_DOUBLE_EQ(directions[m].phi, m * 2.0 * degree / std::sin(2.0 * degree));
    }
    // The second ring starts with the arc left over from the first.
    const double firstRing = 2.0 * 3.14159265358979323846 * std::sin(2.0 * degree);
    // Direction 7 is at 14 degrees of arc and the first ring uses up about 12.56, so 1.44 remain;
    // divided by sin(4 deg), that is an azimuth of about 20.6 degrees.
    EXPECT_NEAR(directions[7].phi, (7 * 2.0 * degree - firstRing) / std::sin(4.0 * degree), 1e-12);
}

TEST(CandidateDirections, NeighboursOnARingAreTwoDegreesOfArcApart)
{
    const std::vector<PlaneDirection> directions = candidateDirections();
    // Starts at 2 because direction 0 is the pole, which has no neighbour on a ring.
    for (std::size_t m = 2; m < directions.size(); m++) {
        if (directions[m].theta != directions[m - 1].theta) {
            continue;
        }
        SCOPED_TRACE(m);
        // A ring's radius is sin(theta), so this product turns the azimuth step into arc length.
        // The gap between a ring's last and first direction is not covered.
        EXPECT_NEAR((directions[m].phi - directions[m - 1].phi) * std::sin(directions[m].theta), 2.0 * degree, 1e-12);
    }
}

TEST(UnitNormal, ComponentsAreTheSphericalDirectionRoundedToFloat)
{
    struct Case {
        PlaneDirection direction;
        std::array<float, 3> expected;
    };
    const Case cases[] = {
        {{0.0, 0.0}, {0.0f, 0.0f, 1.0f}},
        {{22.0 * degree, 0.0},
         {static_cast<float>(std::sin(22.0 * degree)), 0.0f, static_cast<float>(std::cos(22.0 * degree))}},
        {{4.0 * degree, 1.0},
         {static_cast<float>(std::sin(4.0 * degree) * std::cos(1.0)),
          static_cast<float>(std::sin(4.0 * degree) * std::sin(1.0)), static_cast<float>(std::cos(4.0 * degree))}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.direction.theta);
        // Exact equality requires the products to be formed in double and rounded to float once.
        EXPECT_EQ(unitNormal(row.direction), row.expected);
    }
    // Every normal of the fan is within 22 degrees of the third axis.
    for (const PlaneDirection& direction : candidateDirections()) {
        // The outermost ring lies right on the 22 degree limit, so the bound leaves room for float
        // rounding.
        EXPECT_GE(unitNormal(direction)[2], static_cast<float>(std::cos(22.0 * degree)) - 1e-7f);
    }
}

}  // namespace
