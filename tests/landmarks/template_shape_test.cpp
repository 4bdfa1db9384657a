/*
 * Checks the voxel offsets that defineTemplate lists for a radius and a height: a disc of (di, dj)
 * pairs repeated over an odd number of slices dk. The three arrays run in parallel, so entry m of
 * each together forms one offset. A small case pins the exact order, a table ties the list length
 * to templateShapeSize and templateShapeCount, and the last test takes the count alone past 32
 * bits without building a list.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>

#include "landmarks/template_shape.h"

TEST(DefineTemplate, RadiusOneHeightThreeListsFifteenOffsetsInOrder)
{
    // Disc pairs in the order a, then b; slices innermost.
    const std::array<std::array<short, 3>, 15> expected{{{-1, 0, -1},
                                                         {-1, 0, 0},
                                                         {-1, 0, 1},
                                                         {0, -1, -1},
                                                         {0, -1, 0},
                                                         {0, -1, 1},
                                                         {0, 0, -1},
                                                         {0, 0, 0},
                                                         {0, 0, 1},
                                                         {0, 1, -1},
                                                         {0, 1, 0},
                                                         {0, 1, 1},
                                                         {1, 0, -1},
                                                         {1, 0, 0},
                                                         {1, 0, 1}}};
    const TemplateOffsets offsets = defineTemplate(1, 3);
    // Fatal on purpose: the loop below indexes the arrays up to entry 14 and would read past the
    // end of shorter ones.
    ASSERT_EQ(offsets.di.size(), 15u);
    for (std::size_t m = 0; m < expected.size(); m++) {
        SCOPED_TRACE(m);
        EXPECT_EQ(offsets.di[m], expected[m][0]);
        EXPECT_EQ(offsets.dj[m], expected[m][1]);
        EXPECT_EQ(offsets.dk[m], expected[m][2]);
    }
}

TEST(DefineTemplate, SizeIsDiscPairsTimesOddSliceCount)
{
    // An even height above 0 gives the slices of the odd number below it, and 0 still gives one: 3
    // and 4 both give 3 slices. Radius 2 gives 13 pairs, in rows of 1, 3, 5, 3 and 1.
    const struct {
        int radius;
        int height;
        int discPairs;
        int slices;
    } rows[] = {
        {0, 0, 1, 1},  {0, 1, 1, 1},  {0, 2, 1, 1},  {0, 3, 1, 3},   {1, 4, 5, 3}, {1, 5, 5, 5},
        {2, 3, 13, 3}, {3, 1, 29, 1}, {5, 2, 81, 1}, {7, 7, 149, 7}, {0, 9, 1, 9},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << "radius " << row.radius << " height " << row.height);
        EXPECT_EQ(templateShapeSize(row.radius, row.height), row.discPairs * row.slices);
        EXPECT_EQ(templateShapeCount(row.radius, row.height), row.discPairs * row.slices);
        const TemplateOffsets offsets = defineTemplate(row.radius, row.height);
        ASSERT_EQ(offsets.di.size(), static_cast<std::size_t>(row.discPairs * row.slices));
        std::set<std::tuple<int, int, int>> distinct;
        std::set<int> slices;
        for (std::size_t m = 0; m < offsets.di.size(); m++) {
            EXPECT_LE(offsets.di[m] * offsets.di[m] + offsets.dj[m] * offsets.dj[m], row.radius * row.radius);
            distinct.insert({offsets.di[m], offsets.dj[m], offsets.dk[m]});
            slices.insert(offsets.dk[m]);
        }
        // No offset is listed twice. With the disc bound, the slice count and the right total,
        // this also means that no pair is missing on any slice.
        EXPECT_EQ(distinct.size(), offsets.di.size());
        EXPECT_EQ(static_cast<int>(slices.size()), row.slices);
        // The slice count is odd, so the halving is exact: 5 slices start at -2.
        EXPECT_EQ(*slices.begin(), -(row.slices - 1) / 2);
    }
}

TEST(DefineTemplate, RadiusZeroGivesTheCentrePairOnEverySlice)
{
    const TemplateOffsets offsets = defineTemplate(0, 5);
    EXPECT_EQ(offsets.di, std::vector<short>(5, 0));
    EXPECT_EQ(offsets.dj, std::vector<short>(5, 0));
    EXPECT_EQ(offsets.dk, (std::vector<short>{-2, -1, 0, 1, 2}));
}

TEST(DefineTemplate, CountStaysExactBeyond32Bits)
{
    // 32767 is the largest radius a model may hold: about pi * 32767^2 pairs on 3 slices.
    const std::int64_t count = templateShapeCount(32767, 3);
    EXPECT_GT(count, std::int64_t{1} << 32);
    // The pair count strays from the disc's area only near the rim, so the slack scales with the
    // radius: 131068 pairs in about 3.37e9.
    EXPECT_NEAR(static_cast<double>(count) / 3.0, 3.14159265358979 * 32767.0 * 32767.0, 4.0 * 32767.0);
    EXPECT_EQ(templateShapeCount(-1, 3), 0);
    EXPECT_EQ(templateShapeCount(1, -1), 0);
}
