#pragma once

#include <vector>

// Real voxel values brought into the pipeline's 16-bit range.
//
// The rule: when every value is a whole number in -32768..32767 (8- and 16-bit integer volumes, and
// any other type whose values happen to fit), the values are kept exactly and scale is 1. Otherwise
// every value is multiplied by scale = 32767 / (largest finite |value|) and rounded half away from
// zero, so the largest magnitude becomes +-32767 and zero stays zero (background and the reslicer's
// outside value agree). Values that are not finite become 0; an all-zero volume keeps scale 1.
// The pipeline's results do not depend on a linear intensity scale, so nothing of the answer is lost;
// the original real value of a voxel is about voxel / scale.
struct ShortIntensities {
    std::vector<short> voxels;
    double scale = 1.0;
};

ShortIntensities realValuesAsShort(const std::vector<double>& values);

// The same rule for an ANALYZE volume of type 16: raw holds count 32-bit floats in host byte order.
ShortIntensities floatBytesAsShort(const std::vector<unsigned char>& raw, std::size_t count);
