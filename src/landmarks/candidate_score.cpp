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
    matcher.patterns.assign(candidatesPerGroup * S, 0.0f);
    matcher.rotationSums.assign(candidatesPerGroup * blocks * rotationsPerBlock, 0.0);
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

// True when every offset of the template around (i, j, k) lies in the grid.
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

// The pattern of the candidate at (i, j, k) into `pattern`; returns the sum of its values. The values
// are whole numbers, so the sum is exact, and the same double as removeVectorMean's sum in any order.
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
// normalizeVector's arithmetic. The patterns share one loop so that their sums of squares, each added
// in order, overlap in the processor instead of waiting on one another.
template <std::size_t count>
void centreAndScale(int size, const std::array<float*, count>& patterns, const std::array<long long, count>& sums)
{
    if (size <= 0) {
        return;
    }
    std::array<double, count> means{};
    std::array<double, count> squares{};
    for (std::size_t p = 0; p < count; p++) {
        means[p] = static_cast<double>(sums[p]) / size;
    }
    for (std::size_t p = 0; p < count; p++) {
        for (int m = 0; m < size; m++) {
            patterns[p][m] = static_cast<float>(patterns[p][m] - means[p]);
        }
    }
    // The squares of the stored floats, in a loop of their own: GCC 12's vectorizer, given the
    // subtraction and the square in one loop over several patterns, squared the difference before its
    // rounding to float.
    for (int m = 0; m < size; m++) {
        for (std::size_t p = 0; p < count; p++) {
            squares[p] += static_cast<double>(patterns[p][m]) * static_cast<double>(patterns[p][m]);
        }
    }
    for (std::size_t p = 0; p < count; p++) {
        const float norm = static_cast<float>(std::sqrt(squares[p]));
        if (norm != 0.0f) {
            for (int m = 0; m < size; m++) {
                patterns[p][m] = patterns[p][m] / norm;
            }
        }
    }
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

// The patterns of two candidates into first and second; their sums.
std::array<long long, 2> gatherTwo(const TemplateMatcher& matcher, const std::array<int, 3>& a,
                                   const std::array<int, 3>& b, float* first, float* second)
{
    std::array<long long, 2> sums{};
    const bool neighbours = b[0] == a[0] + 1 && b[1] == a[1] && b[2] == a[2];
    if (neighbours && templateInside(matcher, a[0], a[1], a[2]) && templateInside(matcher, b[0], b[1], b[2])) {
        gatherNeighbourPatterns(voxelAt(matcher, a[0], a[1], a[2]), matcher.byteOffsets.data(), matcher.size, first,
                                second, sums[0], sums[1]);
    } else {
        sums[0] = gatherPattern(matcher, a[0], a[1], a[2], first);
        sums[1] = gatherPattern(matcher, b[0], b[1], b[2], second);
    }
    return sums;
}

// The scores of up to candidatesPerGroup candidates, scored in pairs (the last repeated to fill one).
template <std::size_t pairs>
void scorePairs(TemplateMatcher& matcher, std::span<const std::array<int, 3>> group, float* scores)
{
    constexpr std::size_t count = 2 * pairs;
    const int size = matcher.size;
    const int blocks = (matcher.nrot + rotationsPerBlock - 1) / rotationsPerBlock;
    const std::ptrdiff_t sumsPerPattern = static_cast<std::ptrdiff_t>(blocks) * rotationsPerBlock;
    std::array<float*, count> patterns{};
    std::array<long long, count> sums{};
    for (std::size_t p = 0; p < count; p++) {
        patterns[p] = matcher.patterns.data() + static_cast<std::ptrdiff_t>(p) * size;
    }
    const auto candidate = [&](std::size_t p) { return group[std::min(p, group.size() - 1)]; };
    for (std::size_t pair = 0; pair < pairs; pair++) {
        const std::array<long long, 2> two =
            gatherTwo(matcher, candidate(2 * pair), candidate(2 * pair + 1), patterns[2 * pair], patterns[2 * pair + 1]);
        sums[2 * pair] = two[0];
        sums[2 * pair + 1] = two[1];
    }
    centreAndScale(size, patterns, sums);
    for (std::size_t pair = 0; pair < pairs; pair++) {
        double* firstSums = matcher.rotationSums.data() + static_cast<std::ptrdiff_t>(2 * pair) * sumsPerPattern;
        double* secondSums = firstSums + sumsPerPattern;
        rotationSumsOfTwo(matcher.interleavedTemplates.data(), blocks, size, patterns[2 * pair],
                          patterns[2 * pair + 1], firstSums, secondSums);
    }
    for (std::size_t p = 0; p < group.size(); p++) {
        scores[p] = bestProduct(matcher.rotationSums.data() + static_cast<std::ptrdiff_t>(p) * sumsPerPattern,
                                matcher.nrot);
    }
}

}  // namespace

float candidateScore(TemplateMatcher& matcher, int i, int j, int k)
{
    const std::array<int, 3> candidate{i, j, k};
    float score = 0.0f;
    scorePairs<1>(matcher, std::span(&candidate, 1), &score);
    return score;
}

void candidateScores(TemplateMatcher& matcher, std::span<const std::array<int, 3>> candidates,
                     std::span<float> scores)
{
    for (std::size_t n = 0; n < candidates.size(); n += candidatesPerGroup) {
        const std::span<const std::array<int, 3>> group =
            candidates.subspan(n, std::min<std::size_t>(candidatesPerGroup, candidates.size() - n));
        if (group.size() > 2) {
            scorePairs<candidatesPerGroup / 2>(matcher, group, scores.data() + n);
        } else {
            scorePairs<1>(matcher, group, scores.data() + n);
        }
    }
}
