#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

#include "resample/histogram.h"

TEST(Minmax, SmallestAndLargest)
{
    struct Case {
        std::vector<short> data;
        short min;
        short max;
    };
    const Case cases[] = {
        {{7}, 7, 7},
        {{3, -32768, 32767, 0}, -32768, 32767},
        {{5, 1, 9, 9, -2}, -2, 9},
        // 1 lowers the minimum; being the minimum it is not also compared with the maximum.
        {{4, 1, 6}, 1, 6},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::PrintToString(row.data));
        short min = 0;
        short max = 0;
        minmax(row.data.data(), static_cast<int>(row.data.size()), min, max);
        EXPECT_EQ(min, row.min);
        EXPECT_EQ(max, row.max);
    }
}

namespace {

// count values 100, 101, ..., with one outlier at each end.
std::vector<short> rampWithOutliers(int count, short lowOutlier, short highOutlier)
{
    std::vector<short> data(static_cast<std::size_t>(count));
    for (int i = 0; i < count; i++) {
        data[static_cast<std::size_t>(i)] = static_cast<short>(100 + i % 500);
    }
    data[0] = lowOutlier;
    data[1] = highOutlier;
    return data;
}

}  // namespace

TEST(SetLowHigh, DropsAtMostTruncatedLimitAtEachEnd)
{
    struct Case {
        const char* name;
        std::vector<short> data;
        int low;
        int high;
    };
    const Case cases[] = {
        // 1999 values: limit 0, the extremes stay.
        {"1999 values", rampWithOutliers(1999, -1000, 3000), -1000, 3000},
        // 2000 values: limit 1, one voxel at each end is dropped; the ramp runs 100..599, each value 4
        // times, less the two replaced by the outliers.
        {"2000 values", rampWithOutliers(2000, -1000, 3000), 100, 599},
        // 2000 values with two outliers at the low end: the second is kept.
        {"two low outliers", rampWithOutliers(2000, -1000, -999), -999, 599},
        {"all equal", std::vector<short>(5000, -7), -7, -7},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        int low = 0;
        int high = 0;
        setLowHigh(row.data.data(), static_cast<int>(row.data.size()), low, high);
        EXPECT_EQ(low, row.low);
        EXPECT_EQ(high, row.high);
    }
}

TEST(SetLowHigh, BoundNeedsMoreThanLimitVoxelsAtOrBeyondIt)
{
    // 4000 values: limit 2. Two values at 0 and two at 10 are dropped, a third would not be.
    std::vector<short> data(4000, 5);
    data[0] = 0;
    data[1] = 0;
    data[2] = 10;
    data[3] = 10;
    int low = 0;
    int high = 0;
    setLowHigh(data.data(), 4000, low, high);
    EXPECT_EQ(low, 5);
    EXPECT_EQ(high, 5);

    data[4] = 0;
    data[5] = 10;
    setLowHigh(data.data(), 4000, low, high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10);
}

TEST(FindHistogram, BinWidthRoundsUpAndIsAtLeastOne)
{
    struct Case {
        int low;
        int high;
        int nbins;
        int width;
    };
    const Case cases[] = {
        {0, 255, 256, 1}, {0, 256, 256, 2}, {-100, 155, 256, 1},  {0, 510, 256, 2},
        {0, 511, 256, 3}, {40, 40, 256, 1}, {0, 65535, 256, 257}, {-32768, 32768, 256, 258},
    };
    const short value = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << "low " << row.low << " high " << row.high);
        int width = 0;
        const std::vector<double> histogram = findHistogram(&value, 1, row.nbins, row.low, row.high, width);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(histogram.size(), static_cast<std::size_t>(row.nbins));
    }
}

TEST(FindHistogram, ValuesOutsideRangeClampIntoEndBins)
{
    // low 10, high 20, 6 bins: width 2; 20 lands in bin 5.
    const std::vector<short> data = {-500, 9, 10, 11, 12, 15, 19, 20, 21, 32000};
    int width = 0;
    const std::vector<double> histogram = findHistogram(data.data(), static_cast<int>(data.size()), 6, 10, 20, width);
    EXPECT_EQ(width, 2);
    EXPECT_EQ(histogram, (std::vector<double>{4, 1, 1, 0, 1, 3}));
}

TEST(FindHistogram, AllEqualValuesFillBinZero)
{
    const std::vector<short> data(300, 42);
    int width = 0;
    const std::vector<double> histogram = findHistogram(data.data(), 300, 256, 42, 42, width);
    EXPECT_EQ(width, 1);
    EXPECT_EQ(histogram[0], 300.0);
    EXPECT_EQ(std::accumulate(histogram.begin(), histogram.end(), 0.0), 300.0);
}

TEST(Otsu, MassInTwoBinsGivesBinBeforeTheLaterOne)
{
    struct Case {
        int a;
        int b;
        double massA;
        double massB;
    };
    const Case cases[] = {
        {0, 255, 10, 20},
        {3, 4, 1, 1},
        {40, 200, 1000, 7},
        {0, 1, 5, 5},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(testing::Message() << "bins " << row.a << " and " << row.b);
        std::vector<double> histogram(256, 0.0);
        histogram[static_cast<std::size_t>(row.a)] = row.massA;
        histogram[static_cast<std::size_t>(row.b)] = row.massB;
        EXPECT_EQ(otsu(histogram.data(), 256), row.b - 1);
    }
}

TEST(Otsu, AllMassInOneBinGivesLastBin)
{
    std::vector<double> histogram(256, 0.0);
    histogram[0] = 300.0;
    EXPECT_EQ(otsu(histogram.data(), 256), 255);
}

TEST(Otsu, OverwritesHistogramWithProbabilities)
{
    std::vector<double> histogram = {1, 0, 3};
    EXPECT_EQ(otsu(histogram.data(), 3), 1);
    EXPECT_EQ(histogram, (std::vector<double>{0.25, 0.0, 0.75}));
}

TEST(Otsu, SeparatesThreeClustersAtTheWiderGap)
{
    // Bins 1, 2 hold a dark class, 8, 9 a bright one twice as heavy; the threshold lies in the gap,
    // at its last bin by the tie rule.
    std::vector<double> histogram = {0, 4, 4, 0, 0, 0, 0, 0, 8, 8};
    EXPECT_EQ(otsu(histogram.data(), 10), 7);
}

TEST(Otsu, NoMassGivesMinusOneAndLeavesBins)
{
    std::vector<double> empty(4, 0.0);
    EXPECT_EQ(otsu(empty.data(), 4), -1);
    EXPECT_EQ(empty, (std::vector<double>(4, 0.0)));

    std::vector<double> negative = {-1, 0, 0};
    EXPECT_EQ(otsu(negative.data(), 3), -1);
    EXPECT_EQ(negative, (std::vector<double>{-1, 0, 0}));
}

// Counting each intensity before binning must give the bins that adding 1.0 voxel by voxel gives,
// over the whole 16-bit range, for several bin counts and windows.
TEST(FindHistogram, SameBinsAsAddingVoxelByVoxel)
{
    std::vector<short> data = {-32768, 32767, 0, -1, 1};
    std::uint32_t seed = 99u;
    for (int n = 0; n < 5000; n++) {
        seed = seed * 1664525u + 1013904223u;
        data.push_back(static_cast<short>(static_cast<int>(seed >> 16) - 32768));
    }
    struct Row {
        int nbins, low, high;
    };
    const std::vector<Row> rows = {{256, -32768, 32767}, {256, -100, 3000}, {7, 50, 60}, {1, -5, 5}, {256, 42, 42}};
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.nbins << " " << row.low << " " << row.high);
        int width = 0;
        const std::vector<double> histogram =
            findHistogram(data.data(), static_cast<int>(data.size()), row.nbins, row.low, row.high, width);
        std::vector<double> expected(static_cast<std::size_t>(row.nbins), 0.0);
        for (const short value : data) {
            const int offset = value <= row.low ? 0 : value < row.high ? value - row.low : row.high - row.low;
            const int bin = offset / width;
            if (bin >= 0 && bin < row.nbins) expected[static_cast<std::size_t>(bin)] += 1.0;
        }
        EXPECT_EQ(histogram, expected);
    }
}
