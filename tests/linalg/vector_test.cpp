/*
 * Checks the vector helpers, which take a pointer and a length; normalizeVector and
 * removeVectorMean change the array in place, and lengths of 0 must give 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "linalg/vector.h"

TEST(VectorNorm, EuclideanLength)
{
    const float v[3] = {2, -3, 6};
    // The squares 4 + 9 + 36 sum to 49.
    EXPECT_EQ(vectorNorm(v, 3), 7.0f);
    EXPECT_EQ(vectorNorm(v, 0), 0.0f);
}

TEST(NormalizeVector, DividesByLengthAndLeavesZeroVector)
{
    std::vector<float> v = {3, 4};
    normalizeVector(v.data(), 2);
    EXPECT_EQ(v, (std::vector<float>{3.0f / 5.0f, 4.0f / 5.0f}));

    std::vector<float> zero = {0, 0};
    normalizeVector(zero.data(), 2);
    // Dividing by the length 0 would have left NaN here.
    EXPECT_EQ(zero, (std::vector<float>{0, 0}));
}

TEST(Dot, SumOfProductsInDouble)
{
    const float a[3] = {1e8f, 1.0f, -1e8f};
    const float b[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(dot(a, b, 3), 1.0f);  // a float sum would lose the 1
    const float c[3] = {1, 2, 3};
    const float d[3] = {4, -5, 6};
    EXPECT_EQ(dot(c, d, 3), 12.0f);
    EXPECT_EQ(dot(c, d, 0), 0.0f);
    // A negative length acts as an empty vector.
    EXPECT_EQ(dot(c, d, -1), 0.0f);
}

TEST(RemoveVectorMean, SubtractsAndReturnsMean)
{
    std::vector<float> v = {1, 2, 3};
    EXPECT_EQ(removeVectorMean(v.data(), 3), 2.0f);
    EXPECT_EQ(v, (std::vector<float>{-1, 0, 1}));

    std::vector<float> untouched = {5};
    // No elements means no division by the count, and the array is not touched.
    EXPECT_EQ(removeVectorMean(untouched.data(), 0), 0.0f);
    EXPECT_EQ(untouched, (std::vector<float>{5}));
}
