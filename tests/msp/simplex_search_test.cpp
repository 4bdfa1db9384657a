#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "msp/simplex_search.h"

namespace {

// A search over a blank working copy: the objective is 0 at every plane.
SimplexSearch blankSearch()
{
    SimplexSearch search;
    search.gdim = dim{4, 4, 4, 1, 1.0f, 1.0f, 1.0f, 0.0f};
    search.gimage.assign(64, 0);
    search.vertex = {PlaneVector{1.0f, 0.0f, 0.0f}, PlaneVector{0.0f, 2.0f, 0.0f}, PlaneVector{0.0f, 0.0f, 4.0f},
                     PlaneVector{1.0f, 1.0f, 1.0f}};
    search.vertexSum = {2.0f, 3.0f, 5.0f};
    return search;
}

TEST(RankVertices, HighestNextHighestAndLowestWithTheirTieRules)
{
    struct Case {
        std::array<float, 4> value;
        SimplexRanking expected;
    };
    const Case cases[] = {
        {{-0.9f, 0.0f, 0.0f, 0.0f}, {1, 2, 0}},  // the first of equal highest values stays highest
        {{3.0f, 1.0f, 3.0f, 2.0f}, {0, 2, 1}},
        {{1.0f, 2.0f, 3.0f, 4.0f}, {3, 2, 0}},
        {{4.0f, 3.0f, 2.0f, 1.0f}, {0, 1, 3}},
        {{0.5f, 0.5f, 0.5f, 0.5f}, {1, 0, 0}},    // all equal: ihi 1, inhi 0, lowest index lowest
        {{2.0f, -1.0f, -1.0f, 5.0f}, {3, 0, 1}},  // equal lowest: the lower index
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::PrintToString(row.value));
        const SimplexRanking rank = rankVertices(row.value);
        EXPECT_EQ(rank.ihi, row.expected.ihi);
        EXPECT_EQ(rank.inhi, row.expected.inhi);
        EXPECT_EQ(rank.ilo, row.expected.ilo);
    }
}

TEST(ReflectVertex, TrialPointIsOnTheLineFromTheCentroidOfTheOthers)
{
    // Vertex 3 = (1, 1, 1); the others' centroid is ((2, 3, 5) - (1, 1, 1))/3 = (1/3, 2/3, 4/3).
    struct Case {
        float f;
        std::array<double, 3> expected;  // (1 - f)*centroid + f*vertex 3
    };
    const Case cases[] = {
        {-1.0f, {2.0 / 3 - 1, 4.0 / 3 - 1, 8.0 / 3 - 1}},
        {2.0f, {-1.0 / 3 + 2, -2.0 / 3 + 2, -4.0 / 3 + 2}},
        {0.5f, {1.0 / 6 + 0.5, 2.0 / 6 + 0.5, 4.0 / 6 + 0.5}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.f);
        SimplexSearch search = blankSearch();
        search.value = {0.0f, 0.0f, 0.0f, 0.25f};  // the trial's 0 is lower than 0.25: the move is kept
        // The factors are rounded to float first: sum*f1 - vertex*f2 with f1 = (1 - f)/3, f2 = f1 - f.
        const float f1 = (1.0f - row.f) / 3.0f;
        const float f2 = f1 - row.f;
        const PlaneVector sumBefore = search.vertexSum;
        EXPECT_EQ(reflectVertex(search, 3, row.f), 0.0f);
        for (int j = 0; j < 3; j++) {
            SCOPED_TRACE(j);
            EXPECT_EQ(search.VertexNew[j], sumBefore[j] * f1 - 1.0f * f2);
            EXPECT_NEAR(search.VertexNew[j], row.expected[j], 1e-6);
            EXPECT_EQ(search.vertex[3][j], search.VertexNew[j]);
            // The running sum moves by exactly the change of vertex 3.
            EXPECT_EQ(search.vertexSum[j], sumBefore[j] + (search.VertexNew[j] - 1.0f));
        }
        EXPECT_EQ(search.value[3], 0.0f);
    }
}

TEST(ReflectVertex, AnEqualValueDoesNotReplaceTheVertex)
{
    SimplexSearch search = blankSearch();
    search.value = {0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(reflectVertex(search, 3, -1.0f), 0.0f);
    EXPECT_EQ(search.vertex[3], (PlaneVector{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(search.vertexSum, (PlaneVector{2.0f, 3.0f, 5.0f}));
    EXPECT_NEAR(search.VertexNew[0], -1.0f / 3.0f, 1e-6f);  // the trial point is still recorded
}

TEST(Dsm, EqualNonZeroValuesStopAtOnceWithVertexZero)
{
    SimplexSearch search = blankSearch();
    search.value = {-0.5f, -0.5f, -0.5f, -0.5f};
    search.vertexSum = {};  // dsm sums the vertices itself
    const auto vertices = search.vertex;
    EXPECT_EQ(dsm(search), 0);
    EXPECT_EQ(search.rounds, 0);
    EXPECT_EQ(search.vertex, vertices);
    EXPECT_EQ(search.vertexSum, (PlaneVector{2.0f, 3.0f, 5.0f}));
}

TEST(Dsm, HighestAndLowestBothZeroKeepSearchingUntilTheRoundsRunOut)
{
    // Every trial value is 0, never below the vertices' 0: nothing moves, the tolerance test is
    // undefined each round, and the search ends after 4999 rounds with the lowest-ranked vertex.
    SimplexSearch search = blankSearch();
    search.value = {0.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_EQ(dsm(search), 0);
    EXPECT_EQ(search.rounds, 4999);
}

TEST(Dsm, StopsWhenTheValuesAgreeWithinTheRelativeTolerance)
{
    struct Case {
        std::array<float, 4> value;
        int expectedBest;
        bool stopsAtOnce;
    };
    const Case cases[] = {
        {{-0.8f, -0.8f, -0.8000001f, -0.8f}, 2, true},  // spread about 1.5e-7: below 1e-6
        {{-0.8f, -0.79999f, -0.8f, -0.8f}, 0, false},   // spread 1.2e-5: goes on
        // At the tolerance: the spread rounds to 9.99999997e-7, the float just below 10^-6, so the
        // test against 10^-6 itself stops; the next float up, 1.00000011e-6, goes on.
        {{-0.596046746f, -0.59604615f, -0.596046746f, -0.596046746f}, 0, true},
        {{-0.596046686f, -0.59604609f, -0.596046686f, -0.596046686f}, 0, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.expectedBest);
        SimplexSearch search = blankSearch();
        search.value = row.value;
        const int best = dsm(search);
        EXPECT_EQ(search.rounds == 0, row.stopsAtOnce);
        if (row.stopsAtOnce) {
            EXPECT_EQ(best, row.expectedBest);
        }
    }
}

}  // namespace
