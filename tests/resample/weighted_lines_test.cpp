#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "../support/each_simd_target.h"
#include "resample/weighted_lines.h"

namespace {

// Lines of every length up to past two vectors of the widest set, of extreme and random values, each
// added with a single-precision weight onto sums already holding other values: every sum bit for bit as
// the scalar loop gives it.
template <class Stored, class Draw>
void checkEveryLength(Draw draw)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> weights(-2.0f, 2.0f);
    std::uniform_real_distribution<double> start(-1e6, 1e6);
    for (std::size_t lines = 0; lines <= 37; lines++) {
        SCOPED_TRACE(testing::Message() << lines << " lines");
        std::vector<Stored> line(lines);
        std::vector<double> before(lines);
        for (std::size_t l = 0; l < lines; l++) {
            line[l] = draw(random, l);
            before[l] = start(random);
        }
        const double weight = weights(random);
        std::vector<double> expected = before;
        for (std::size_t l = 0; l < lines; l++) {
            expected[l] += static_cast<double>(line[l]) * weight;
        }
        forEachSimdTarget([&] {
            std::vector<double> sum = before;
            addWeightedLine(line.data(), lines, weight, sum.data());
            for (std::size_t l = 0; l < lines; l++) {
                ASSERT_EQ(sum[l], expected[l]) << "line " << l;
            }
        });
    }
}

}  // namespace

TEST(AddWeightedLine, EveryInstructionSetGivesTheScalarSumsOfShorts)
{
    checkEveryLength<short>([](std::mt19937& random, std::size_t l) {
        const short extremes[] = {-32768, 32767, 0, -1};
        return l < 4 ? extremes[l] : static_cast<short>(std::uniform_int_distribution<int>(-32768, 32767)(random));
    });
}

TEST(AddWeightedLine, EveryInstructionSetGivesTheScalarSumsOfFloats)
{
    checkEveryLength<float>([](std::mt19937& random, std::size_t l) {
        const float extremes[] = {3.4e38f, -1.2e-38f, 0.1f, -0.0f};
        return l < 4 ? extremes[l] : std::uniform_real_distribution<float>(-40000.0f, 40000.0f)(random);
    });
}
