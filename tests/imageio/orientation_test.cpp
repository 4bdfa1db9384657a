/*
 * Checks the 4x4 matrices that PILtransform and inversePILtransform build from a three-letter
 * orientation code, and the validity test for such codes. Two small wrappers return the matrices
 * by value, so that tables and loops can compare them directly. Fixed cases pin single entries,
 * also for codes that are not legal. Loops over the 48 legal codes then check that the two
 * matrices undo each other and that each column agrees with its letter.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "imageio/orientation.h"

namespace {

using Matrix = std::array<float, 16>;

constexpr Matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Row-major a*b: entry (row, column) lies at row * 4 + column. p must start at zero because the
// inner loop adds into it.
Matrix product(const Matrix& a, const Matrix& b)
{
    Matrix p{};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            for (int k = 0; k < 4; ++k) {
                p[row * 4 + column] += a[row * 4 + k] * b[k * 4 + column];
            }
        }
    }
    return p;
}

Matrix forward(const std::string& code)
{
    Matrix T;
    T.fill(7.0f);  // stale entries must be overwritten
    PILtransform(code, T.data());
    return T;
}

// The same prefill as in forward: an entry that inversePILtransform leaves unwritten shows up as
// 7.
Matrix inverse(const std::string& code)
{
    Matrix T;
    T.fill(7.0f);
    inversePILtransform(code, T.data());
    return T;
}

const std::string legalCodes[48] = {
    "PIL", "PIR", "PSL", "PSR", "PLI", "PLS", "PRI", "PRS", "AIL", "AIR", "ASL", "ASR", "ALI", "ALS", "ARI", "ARS",
    "IPL", "IPR", "IAL", "IAR", "ILP", "ILA", "IRP", "IRA", "SPL", "SPR", "SAL", "SAR", "SLP", "SLA", "SRP", "SRA",
    "LPI", "LPS", "LAI", "LAS", "LIP", "LIA", "LSP", "LSA", "RPI", "RPS", "RAI", "RAS", "RIP", "RIA", "RSP", "RSA",
};

}  // namespace

TEST(PILtransform, GivesTheSignedPermutationOfKnownCodes)
{
    struct Case {
        std::string code;
        bool inverted;
        Matrix expected;
    };
    // Each inverse expectation is the transpose of the forward matrix, even for PAL, whose forward
    // matrix is singular. Forward LPS has 1 at (2,0) and (0,1) and -1 at (1,2), so its inverse has
    // them at (0,2), (1,0) and (2,1).
    const Case cases[] = {
        {"PIL", false, identity},
        {"pil", false, identity},
        {"PIL", true, identity},
        {"pil", true, identity},
        // RAS: PIL x = -j, PIL y = -k, PIL z = -i.
        {"RAS", false, {0, -1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
        {"LPS", true, {0, 0, 1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
        {"lPs", true, {0, 0, 1, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
        // PAL names the P/A pair twice: two entries in row 0, row 1 empty.
        {"PAL", false, {1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {"PAL", true, {1, 0, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // A character that is no direction letter, or a missing one, leaves its column zero.
        {"PIX", false, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"SI", false, {0, 0, 0, 0, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"", false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        // Only the first three characters are read.
        {"RASP", false, {0, -1, 0, 0, 0, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code + (c.inverted ? " inverse" : " forward"));
        EXPECT_EQ(c.inverted ? inverse(c.code) : forward(c.code), c.expected);
    }
}

TEST(PILtransform, InverseTimesForwardIsTheIdentityForEveryLegalCode)
{
    for (const std::string& code : legalCodes) {
        SCOPED_TRACE(code);
        // Entries are 0, 1 or -1, so the products carry no rounding and can be compared exactly.
        EXPECT_EQ(product(inverse(code), forward(code)), identity);
        EXPECT_EQ(product(forward(code), inverse(code)), identity);
    }
}

TEST(PILtransform, SendsEachVoxelAxisToTheDirectionItsLetterNames)
{
    // Column n is the PIL image of voxel axis n: +1 toward P, I, L, -1 toward A, S, R.
    const std::string letters = "PAISLR";
    for (const std::string& code : legalCodes) {
        SCOPED_TRACE(code);
        const Matrix T = forward(code);
        for (int axis = 0; axis < 3; ++axis) {
            // The letters of a pair are neighbours, so the index gives both row and sign: R is at
            // 5, hence row 5 / 2 = 2 and, 5 being odd, -1.
            const std::size_t letter = letters.find(code[axis]);
            const int row = static_cast<int>(letter / 2);
            const float sign = letter % 2 == 0 ? 1.0f : -1.0f;
            EXPECT_EQ(T[row * 4 + axis], sign);
        }
    }
}

TEST(IsOrientationCodeValid, AcceptsExactlyOneLetterFromEachPairInAnyOrderAndCase)
{
    struct Case {
        std::string code;
        int expected;
    };
    // The explicit length keeps the null character as a third letter; without it the string would
    // end at RA, which the table already has.
    const Case cases[] = {
        {"ras", 1}, {"RAS", 1}, {"rAs", 1}, {"PIL", 1}, {"RASX", 0}, {"RA", 0},
        {"PAL", 0}, {"PIX", 0}, {"", 0},    {"RRR", 0}, {"R S", 0},  {std::string("RA\0", 3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(isOrientationCodeValid(c.code), c.expected);
    }
}

TEST(IsOrientationCodeValid, FindsThe48LegalCodesAmongAllThreeLetterWords)
{
    const std::string letters = "PAISLRpaislr";
    int valid = 0;
    for (char a : letters) {
        for (char b : letters) {
            for (char c : letters) {
                const std::string code{a, b, c};
                // Evaluated left to right: s is at 9, 9 % 6 = 3 is the place of S, and 3 / 2 = 1
                // is the I/S pair.
                const auto pairOf = [&](char letter) { return letters.find(letter) % 6 / 2; };
                const bool onePerPair = pairOf(a) != pairOf(b) && pairOf(b) != pairOf(c) && pairOf(a) != pairOf(c);
                SCOPED_TRACE(code);
                EXPECT_EQ(isOrientationCodeValid(code), onePerPair ? 1 : 0);
                // Adding up results counts the valid words because a valid one must return exactly
                // 1, as checked just above.
                valid += isOrientationCodeValid(code);
            }
        }
    }
    EXPECT_EQ(valid, 48 * 8);  // 48 codes, each in 2^3 mixtures of case
}
