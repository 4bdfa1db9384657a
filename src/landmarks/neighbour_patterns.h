#pragma once

#include <cstdint>

// The patterns of two candidates side by side along i, gathered together: `centre` points at the first
// candidate's voxel, `byteOffsets` are the template's offsets in bytes (twice the index steps), and
// each 32-bit word read at centre + offset holds the first candidate's voxel and, next to it, the
// second's. Writes both patterns as floats and sets the sums of their values. Both templates must lie
// in the volume, so that every word read does. The same values as reading the voxels one at a time.
void gatherNeighbourPatterns(const short* centre, const std::int32_t* byteOffsets, int size, float* first,
                             float* second, long long& firstSum, long long& secondSum);
