/*
 * Checks two decisions made around landmark detection: which search radii are replaced by
 * defaults, and which of two candidates wins on the sum of its AC and PC scores. Both tests run
 * tables whose rows sit on or next to the limits, where a changed comparison would show.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "landmarks/acpc_estimation.h"

TEST(ValidateSearchRadii, ReplacesValuesOutOfRangeInTheCallersArray)
{
    struct Case {
        std::array<double, 3> given;  // mm: RP, AC, PC
        std::array<double, 3> expected;
    };
    // A radius is kept when it is above 0 and at most 200 for RP or 100 for AC and PC; otherwise
    // that entry alone becomes 50, 15 or 15.
    const Case cases[] = {
        {{50, 15, 15}, {50, 15, 15}},
        {{0, 0, 0}, {50, 15, 15}},
        {{-1, -0.001, -100}, {50, 15, 15}},
        // The limits themselves are allowed.
        {{200, 100, 100}, {200, 100, 100}},
        {{200.001, 100.5, 101}, {50, 15, 15}},
        {{250, 15, 15}, {50, 15, 15}},
        {{0.001, 0.5, 99.9}, {0.001, 0.5, 99.9}},
        // Each radius has its own limit: 150 is a valid RP radius but not a valid AC radius.
        {{150, 150, 7}, {150, 15, 7}},
        {{NAN, NAN, INFINITY}, {50, 15, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.given[0] << " " << c.given[1] << " " << c.given[2]);
        std::array<double, 3> radii = c.given;
        validateSearchRadii(radii);
        // NaN equals nothing, itself included, so a NaN left in place would fail here.
        EXPECT_EQ(radii, c.expected);
    }
}

TEST(ChooseRPCandidate, KeepsTheFirstOnlyWhenItsTotalIsStrictlyGreater)
{
    struct Case {
        const char* name;
        float ac1, pc1, ac2, pc2;
        int expected;
    };
    // 2^-24 is lost when added to 1 in single precision but not in double.
    const float tiny = std::ldexp(1.0f, -24);
    // With tiny, the double totals are 1 + 2^-24 against 1. In float both would be 1, and the tie
    // would go to the second candidate.
    const Case cases[] = {
        {"first greater", 0.9f, 0.8f, 0.7f, 0.6f, 0},
        {"second greater", 0.5f, 0.5f, 0.6f, 0.5f, 1},
        {"equal totals go to the second", 0.7f, 0.5f, 0.5f, 0.7f, 1},
        {"both zero go to the second", 0.0f, 0.0f, 0.0f, 0.0f, 1},
        {"the sum is formed in double", 1.0f, tiny, 1.0f, 0.0f, 0},
        {"and a float tie is no tie in double", 1.0f, 0.0f, 1.0f, tiny, 1},
        {"one landmark can outweigh the other", 0.0f, 0.95f, 0.5f, 0.4f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<LandmarkCandidate, 2> candidates{};
        candidates[0].acScore = c.ac1;
        candidates[0].pcScore = c.pc1;
        candidates[1].acScore = c.ac2;
        candidates[1].pcScore = c.pc2;
        EXPECT_EQ(chooseRPCandidate(candidates), c.expected);
    }
}
