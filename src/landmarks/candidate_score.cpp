#include "landmarks/candidate_score.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "landmarks/detectors.h"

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
    matcher.pattern.assign(static_cast<std::size_t>(size), 0.0f);
    matcher.linearOffsets.assign(static_cast<std::size_t>(size), 0);
    const std::ptrdiff_t rowStep = grid.nx;
    const std::ptrdiff_t sliceStep = static_cast<std::ptrdiff_t>(grid.nx) * grid.ny;
    for (int m = 0; m < size; m++) {
        matcher.linearOffsets[static_cast<std::size_t>(m)] = dk[m] * sliceStep + dj[m] * rowStep + di[m];
        matcher.lowI = std::min<int>(matcher.lowI, di[m]);
        matcher.highI = std::max<int>(matcher.highI, di[m]);
        matcher.lowJ = std::min<int>(matcher.lowJ, dj[m]);
        matcher.highJ = std::max<int>(matcher.highJ, dj[m]);
        matcher.lowK = std::min<int>(matcher.lowK, dk[m]);
        matcher.highK = std::max<int>(matcher.highK, dk[m]);
    }
    return matcher;
}

float candidateScore(TemplateMatcher& matcher, int i, int j, int k)
{
    const int size = matcher.size;
    float* pattern = matcher.pattern.data();
    const dim& grid = matcher.grid;
    const bool templateInside = i + matcher.lowI >= 0 && i + matcher.highI < grid.nx && j + matcher.lowJ >= 0 &&
                                j + matcher.highJ < grid.ny && k + matcher.lowK >= 0 && k + matcher.highK < grid.nz;
    // The pattern, with removeVectorMean's and normalizeVector's sums taken as it is made: the same
    // double sums in the same order, in fewer passes.
    double sum = 0.0;
    if (templateInside) {
        // Every offset lies in the grid: the same values extractArray gives, without its bounds tests.
        const short* centre = matcher.image + (static_cast<std::ptrdiff_t>(k) * grid.ny + j) * grid.nx + i;
        const std::ptrdiff_t* offsets = matcher.linearOffsets.data();
        for (int m = 0; m < size; m++) {
            const float value = centre[offsets[m]];
            pattern[m] = value;
            sum += value;
        }
    } else {
        extractArray(matcher.image, grid.nx, grid.ny, grid.nz, i, j, k, matcher.di, matcher.dj, matcher.dk, size,
                     pattern);
        for (int m = 0; m < size; m++) {
            sum += pattern[m];
        }
    }
    if (size > 0) {
        const double mean = sum / size;
        double squares = 0.0;
        for (int m = 0; m < size; m++) {
            const float centred = static_cast<float>(pattern[m] - mean);
            pattern[m] = centred;
            squares += static_cast<double>(centred) * static_cast<double>(centred);
        }
        const float norm = static_cast<float>(std::sqrt(squares));
        if (norm != 0.0f) {
            for (int m = 0; m < size; m++) {
                pattern[m] = pattern[m] / norm;
            }
        }
    }
    // dot(pattern, template r) for every rotation r at once: the products are exact in double and
    // each rotation's sum is added in the same order as dot adds it, so every value is the same.
    float best = 0.0f;
    const double* block = matcher.interleavedTemplates.data();
    for (int first = 0; first < matcher.nrot; first += rotationsPerBlock, block += size * rotationsPerBlock) {
        double sums[rotationsPerBlock] = {};
        const double* values = block;
        for (int m = 0; m < size; m++, values += rotationsPerBlock) {
            const double p = pattern[m];
            for (int lane = 0; lane < rotationsPerBlock; lane++) {
                sums[lane] += p * values[lane];
            }
        }
        // In rotation order, strictly greater: the same maximum as scoring one template at a time.
        const int lanes = std::min(rotationsPerBlock, matcher.nrot - first);
        for (int lane = 0; lane < lanes; lane++) {
            const float product = static_cast<float>(sums[lane]);
            if (product > best) {
                best = product;
            }
        }
    }
    return best;
}
