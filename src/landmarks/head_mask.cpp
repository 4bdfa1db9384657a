/*
 * Separates head from background by a histogram threshold, then cuts the resulting mask down to an
 * upright cylinder. The two functions share only the mask layout, in which voxel (i, j, k) lies at
 * k * nx * ny + j * nx + i.
 */
#include <cmath>

#include "landmarks/head_mask.h"
#include "resample/histogram.h"

std::optional<std::vector<short>> thresholdImageOtsu(const short* image, int n, int& count)
{
    // Reset before anything can fail, so the caller reads 0 when no threshold is found.
    count = 0;
    std::vector<short> mask(static_cast<std::size_t>(n), 0);
    int low = 0;
    int high = 0;
    setLowHigh(image, n, low, high);
    int binWidth = 0;
    std::vector<double> histogram = findHistogram(image, n, 256, low, high, binWidth);
    const int thresholdBin = otsu(histogram.data(), 256);
    if (thresholdBin == -1) {
        return std::nullopt;
    }
    // Voxels strictly above the lower edge of the threshold bin are head.
    const int threshold = thresholdBin * binWidth + low;
    // With low 10, a bin width of 4 and threshold bin 30, the threshold is 130: a voxel of 130
    // stays 0 and one of 131 becomes 1.
    for (int index = 0; index < n; index++) {
        if (image[index] > threshold) {
            mask[static_cast<std::size_t>(index)] = 1;
            count++;
        }
    }
    return mask;
}

std::vector<unsigned char> expandMask(short* mask, const dim& grid, const float* centre, double radius)
{
    std::vector<unsigned char> disc(static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny), 0);
    const std::size_t sliceVoxels = disc.size();
    for (int j = 0; j < grid.ny; j++) {
        // Centred millimetres of the column relative to the cylinder's axis.
        const float ey = (j - (grid.ny - 1) / 2.0f) * grid.dy - centre[1];
        // The centred coordinate is zero at the middle of the grid: with nx 5 and dx 2 mm, i = 0
        // lies at -4 mm and i = 2 at 0 mm.
        for (int i = 0; i < grid.nx; i++) {
            const float ex = (i - (grid.nx - 1) / 2.0f) * grid.dx - centre[0];
            const float distance = std::sqrt(ex * ex + ey * ey);
            const std::size_t column = static_cast<std::size_t>(j) * static_cast<std::size_t>(grid.nx) + i;
            // The distance ignores k, so one test settles a whole column; inside the radius the
            // mask keeps the values it had.
            if (distance >= radius) {
                // A column at exactly the radius is outside.
                for (int k = 0; k < grid.nz; k++) {
                    mask[static_cast<std::size_t>(k) * sliceVoxels + column] = 0;
                }
            } else {
                disc[column] = 1;
            }
        }
    }
    return disc;
}
