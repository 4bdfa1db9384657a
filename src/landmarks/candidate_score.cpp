#include "landmarks/candidate_score.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "landmarks/detectors.h"
#include "landmarks/neighbour_patterns.h"
#include "landmarks/rotation_sums.h"

TemplateMatcher makeTemplateMatcher(const short* image, const dim& grid, const short* di, const short* dj,
                                    const short* dk, int size, int nrot, std::vector<float> meanTemplates)
{
    TemplateMatcher matcher;
    matcher.image = image;
    matcher.grid = grid;
    matcher.di = di;
    matcher.dj = dj;
    matcher.dk = dk;
    matcher.size = size;
    matcher.nrot = nrot;
    matcher.meanTemplates = std::move(meanTemplates);
    const std::size_t S = static_cast<std::size_t>(size);
    const std::size_t blocks = static_cast<std::size_t>((nrot + rotationsPerBlock - 1) / rotationsPerBlock);
    matcher.interleavedTemplates.assign(blocks * S * rotationsPerBlock, 0.0);
    for (std::size_t r = 0; r < static_cast<std::size_t>(nrot); r++) {
        const std::size_t block = r / rotationsPerBlock;
        const std::size_t lane = r % rotationsPerBlock;
        for (std::size_t m = 0; m < S; m++) {
            matcher.interleavedTemplates[(block * S + m) * rotationsPerBlock + lane] = matcher.meanTemplates[r * S + m];
        }
    }
    matcher.patterns.assign(2 * S, 0.0f);
    matcher.rotationSums.assign(2 * blocks * rotationsPerBlock, 0.0);
    matcher.linearOffsets.assign(static_cast<std::size_t>(size), 0);
    matcher.byteOffsets.assign(static_cast<std::size_t>(size), 0);
    const std::ptrdiff_t rowStep = grid.nx;
    const std::ptrdiff_t sliceStep = static_cast<std::ptrdiff_t>(grid.nx) * grid.ny;
    for (int m = 0; m < size; m++) {
        matcher.linearOffsets[static_cast<std::size_t>(m)] = dk[m] * sliceStep + dj[m] * rowStep + di[m];
        matcher.byteOffsets[static_cast<std::size_t>(m)] =
            static_cast<std::int32_t>(matcher.linearOffsets[static_cast<std::size_t>(m)] * 2);
        matcher.lowI = std::min<int>(matcher.lowI, di[m]);
        matcher.highI = std::max<int>(matcher.highI, di[m]);
        matcher.lowJ = std::min<int>(matcher.lowJ, dj[m]);
        matcher.highJ = std::max<int>(matcher.highJ, dj[m]);
        matcher.lowK = std::min<int>(matcher.lowK, dk[m]);
        matcher.highK = std::max<int>(matcher.highK, dk[m]);
    }
    return matcher;
}

namespace {

// The pattern of the candidate at (i, j, k) into `pattern`; returns the sum of its values. The values
// are whole numbers, so the sum is exact, and the same double as removeVectorMean's sum in any order.
bool templateInside(const TemplateMatcher& matcher, int i, int j, int k)
{
    const dim& grid = matcher.grid;
    return i + matcher.lowI >= 0 && i + matcher.highI < grid.nx && j + matcher.lowJ >= 0 &&
           j + matcher.highJ < grid.ny && k + matcher.lowK >= 0 && k + matcher.highK < grid.nz;
}

const short* voxelAt(const TemplateMatcher& matcher, int i, int j, int k)
{
    return matcher.image + (static_cast<std::ptrdiff_t>(k) * matcher.grid.ny + j) * matcher.grid.nx + i;
}

long long gatherPattern(const TemplateMatcher& matcher, int i, int j, int k, float* pattern)
{
    const int size = matcher.size;
    const dim& grid = matcher.grid;
    long long sum = 0;
    if (templateInside(matcher, i, j, k)) {
        // Every offset lies in the grid: the same values extractArray gives, without its bounds tests.
        const short* centre = voxelAt(matcher, i, j, k);
        const std::ptrdiff_t* offsets = matcher.linearOffsets.data();
        for (int m = 0; m < size; m++) {
            const short value = centre[offsets[m]];
            pattern[m] = value;
            sum += value;
        }
    } else {
        extractArray(matcher.image, grid.nx, grid.ny, grid.nz, i, j, k, matcher.di, matcher.dj, matcher.dk, size,
                     pattern);
        for (int m = 0; m < size; m++) {
            sum += static_cast<long long>(pattern[m]);
        }
    }
    return sum;
}

// Removes each pattern's mean and scales it to unit length with removeVectorMean's and
// normalizeVector's arithmetic. The two patterns share one loop so that their sums of squares, each
// added in order, overlap in the processor.
void centreAndScale(int size, float* first, long long firstSum, float* second, long long secondSum)
{
    if (size <= 0) {
        return;
    }
    const double firstMean = static_cast<double>(firstSum) / size;
    const double secondMean = static_cast<double>(secondSum) / size;
    double firstSquares = 0.0;
    double secondSquares = 0.0;
    for (int m = 0; m < size; m++) {
        const float a = static_cast<float>(first[m] - firstMean);
        const float b = static_cast<float>(second[m] - secondMean);
        first[m] = a;
        second[m] = b;
        firstSquares += static_cast<double>(a) * static_cast<double>(a);
        secondSquares += static_cast<double>(b) * static_cast<double>(b);
    }
    const auto scale = [size](float* pattern, double squares) {
        const float norm = static_cast<float>(std::sqrt(squares));
        if (norm != 0.0f) {
            for (int m = 0; m < size; m++) {
                pattern[m] = pattern[m] / norm;
            }
        }
    };
    scale(first, firstSquares);
    scale(second, secondSquares);
}

// The largest product in rotation order, strictly greater, from 0: the same maximum as scoring one
// template at a time.
float bestProduct(const double* sums, int nrot)
{
    float best = 0.0f;
    for (int r = 0; r < nrot; r++) {
        const float product = static_cast<float>(sums[r]);
        if (product > best) {
            best = product;
        }
    }
    return best;
}

// Scores of two candidates (which may be the same one).
std::array<float, 2> scoreTwo(TemplateMatcher& matcher, const std::array<int, 3>& a, const std::array<int, 3>& b)
{
    const int size = matcher.size;
    float* first = matcher.patterns.data();
    float* second = first + size;
    long long firstSum = 0;
    long long secondSum = 0;
    const bool neighbours = b[0] == a[0] + 1 && b[1] == a[1] && b[2] == a[2];
    if (neighbours && templateInside(matcher, a[0], a[1], a[2]) && templateInside(matcher, b[0], b[1], b[2])) {
        gatherNeighbourPatterns(voxelAt(matcher, a[0], a[1], a[2]), matcher.byteOffsets.data(), size, first, second,
                                firstSum, secondSum);
    } else {
        firstSum = gatherPattern(matcher, a[0], a[1], a[2], first);
        secondSum = gatherPattern(matcher, b[0], b[1], b[2], second);
    }
    centreAndScale(size, first, firstSum, second, secondSum);
    const int blocks = (matcher.nrot + rotationsPerBlock - 1) / rotationsPerBlock;
    double* firstSums = matcher.rotationSums.data();
    double* secondSums = firstSums + static_cast<std::ptrdiff_t>(blocks) * rotationsPerBlock;
    rotationSumsOfTwo(matcher.interleavedTemplates.data(), blocks, size, first, second, firstSums, secondSums);
    return {bestProduct(firstSums, matcher.nrot), bestProduct(secondSums, matcher.nrot)};
}

}  // namespace

float candidateScore(TemplateMatcher& matcher, int i, int j, int k)
{
    const std::array<int, 3> candidate{i, j, k};
    return scoreTwo(matcher, candidate, candidate)[0];
}

void candidateScores(TemplateMatcher& matcher, std::span<const std::array<int, 3>> candidates,
                     std::span<float> scores)
{
    std::size_t n = 0;
    for (; n + 1 < candidates.size(); n += 2) {
        const std::array<float, 2> two = scoreTwo(matcher, candidates[n], candidates[n + 1]);
        scores[n] = two[0];
        scores[n + 1] = two[1];
    }
    if (n < candidates.size()) {
        scores[n] = candidateScore(matcher, candidates[n][0], candidates[n][1], candidates[n][2]);
    }
}
