/*
 * Turns away grid sizes and voxel sizes that a header cannot hold or a grid cannot have. Both
 * checks return silently on good values and otherwise throw a Failure quoting the values and the
 * file.
 */
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "common/failure.h"
#include "imageio/analyze.h"

void checkMatrixSize(int nx, int ny, int nz, const std::string& file)
{
    // The limit of 32767 is that of the header's 16-bit fields. The product is a separate test:
    // 2048 x 1024 x 1024 passes here but is 2147483648, one above the limit, and is refused.
    const bool eachFits = nx >= 1 && ny >= 1 && nz >= 1 && nx <= std::numeric_limits<std::int16_t>::max() &&
                          ny <= std::numeric_limits<std::int16_t>::max() &&
                          nz <= std::numeric_limits<std::int16_t>::max();
    // Each size is below 2^15, so the product of three is formed exactly in 64 bits.
    if (eachFits && static_cast<std::int64_t>(nx) * ny * nz <= std::numeric_limits<std::int32_t>::max()) {
        return;
    }
    char sizes[64];
    std::snprintf(sizes, sizeof sizes, "%d x %d x %d", nx, ny, nz);
    throw Failure("\nError: the matrix size " + std::string(sizes) + " of " + file +
                      " is impossible: each size must be from 1 to 32767 and their product at most 2147483647.\n\n",
                  exitFailure);
}

void checkVoxelSize(float dx, float dy, float dz, const std::string& file)
{
    // isfinite is needed beside the sign test because infinity is greater than zero.
    const auto usable = [](float size) { return std::isfinite(size) && size > 0.0f; };
    if (usable(dx) && usable(dy) && usable(dz)) {
        return;
    }
    char sizes[96];
    std::snprintf(sizes, sizeof sizes, "%g x %g x %g", dx, dy, dz);
    throw Failure("\nError: the voxel size " + std::string(sizes) + " (mm) of " + file +
                      " is impossible: each size must be positive and finite.\n\n",
                  exitFailure);
}
