#pragma once

#include <cstdint>
#include <vector>

// Template offsets of a landmark: three parallel lists, offset m = (di[m], dj[m], dk[m]) voxels.
struct TemplateOffsets {
    std::vector<short> di;
    std::vector<short> dj;
    std::vector<short> dk;
};

// Number of offsets the shape (radius, height) produces: disc pairs times 2*((height-1)/2) + 1.
int templateShapeSize(int radius, int height);
// The same count without 32-bit overflow, for checking a model's stored sizes (0 for negative inputs).
std::int64_t templateShapeCount(int radius, int height);

// Fills caller-sized lists: a disc of the radius in (i, j) on 2*((height-1)/2) + 1 slices, in the
// order a (outermost), b, c (innermost).
void defineTemplate(int radius, int height, short* di, short* dj, short* dk);
TemplateOffsets defineTemplate(int radius, int height);
