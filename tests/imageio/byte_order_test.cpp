/*
 * Checks the two in-place byte swappers on strings of distinct letters, so each expected string
 * shows which bytes moved and which beyond the count stayed.
 */
#include <gtest/gtest.h>

#include <string>

#include "imageio/analyze.h"

TEST(SwapByteOrder, ReversesExactlyTheFirstNBytes)
{
    struct Case {
        int n;
        std::string expected;
    };
    const Case cases[] = {{0, "abcde"}, {1, "abcde"}, {2, "bacde"}, {3, "cbade"}, {4, "dcbae"}, {5, "edcba"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        std::string bytes = "abcde";
        swapByteOrder(bytes.data(), c.n);
        EXPECT_EQ(bytes, c.expected);
    }
}

TEST(SwapN, ExchangesEachPairAndLeavesATrailingOddByte)
{
    struct Case {
        int byteCount;
        std::string expected;
    };
    // With a count of 5, ab and cd are exchanged while e has no partner inside the count, giving
    // "badcefg".
    const Case cases[] = {{0, "abcdefg"}, {1, "abcdefg"}, {2, "bacdefg"},
                          {5, "badcefg"}, {6, "badcfeg"}, {7, "badcfeg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byteCount);
        std::string bytes = "abcdefg";
        swapN(bytes.data(), c.byteCount);
        EXPECT_EQ(bytes, c.expected);
    }
}
