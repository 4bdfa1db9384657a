#pragma once

#include <array>
#include <vector>

#include "common/dim.h"

// A smooth synthetic head in a PIL grid, mirror-symmetric about the plane n.p = d (n of unit length,
// p and d in the grid's centred millimetres): an ellipsoid of textured tissue inside a bright shell,
// its intensities a function of |n.p - d| and of in-plane coordinates that are symmetric under no
// other reflection. Sampled at voxel centres, so symmetric up to the sampling.
std::vector<short> symmetricHead(const dim& grid, const std::array<float, 3>& normal, float d);
