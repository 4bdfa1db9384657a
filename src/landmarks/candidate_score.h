#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/dim.h"

// Rotations whose sums one pass over a pattern carries together.
inline constexpr int rotationsPerBlock = 16;

// Candidates scored together by candidateScores: their ordered sums of squares overlap in the
// processor, and they go through the templates in pairs.
inline constexpr std::size_t candidatesPerGroup = 4;

// Everything one detector call needs to score candidates of one landmark on one volume: built once
// per call, so that scoring a candidate allocates nothing.
struct TemplateMatcher {
    const short* image = nullptr;
    dim grid;                   // the volume's grid (voxel counts; spacing unused here)
    const short* di = nullptr;  // template offsets in voxels, `size` of each
    const short* dj = nullptr;
    const short* dk = nullptr;
    int size = 0;                      // template size S
    int nrot = 0;                      // rotation steps
    std::vector<float> meanTemplates;  // nrot templates of S values, template r at r*S
    // The same templates as doubles, scored side by side: block b holds rotations
    // rotationsPerBlock*b onwards, value m of each block's rotations next to each other at
    // (b*S + m)*rotationsPerBlock, zero past nrot. One pass over the pattern then feeds every
    // rotation's sum, each still added in the order m = 0, 1, ... S-1 as dot adds it.
    std::vector<double> interleavedTemplates;
    std::vector<std::ptrdiff_t> linearOffsets;  // offset m as an index step in the volume
    std::vector<std::int32_t> byteOffsets;      // the same in bytes, for gathering two neighbours at once
    int lowI = 0, highI = 0;                    // smallest and largest offset along i, j and k
    int lowJ = 0, highJ = 0;
    int lowK = 0, highK = 0;
    std::vector<double> rotationSums;  // their dot products with every rotation, one block-padded row each
    std::vector<float> patterns;  // the pattern buffers of the candidates scored together, S values each
};

TemplateMatcher makeTemplateMatcher(const short* image, const dim& grid, const short* di, const short* dj,
                                    const short* dk, int size, int nrot, std::vector<float> meanTemplates);

// Score of the candidate at voxel (i, j, k): the pattern there with its mean removed and scaled to unit
// length, dotted with each mean template; the largest product, or 0 if none is positive.
float candidateScore(TemplateMatcher& matcher, int i, int j, int k);

// The scores of many candidates (voxels i, j, k), scores[n] for candidates[n]: the same values as
// candidateScore, computed candidatesPerGroup at a time.
void candidateScores(TemplateMatcher& matcher, std::span<const std::array<int, 3>> candidates,
                     std::span<float> scores);
