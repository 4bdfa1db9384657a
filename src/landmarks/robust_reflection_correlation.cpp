#include "landmarks/robust_reflection_correlation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "landmarks/head_mask.h"
#include "resample/reslice.h"

namespace {

// Voxels of 2 mm keep the gyri and ventricles that tell the halves apart and make the measure a few
// hundredths of a second on a 1 mm head.
constexpr float gridStepMm = 2.0f;
// Three passes of an 11-voxel box smooth like a Gaussian of sigma 5.5 voxels (11 mm): wide enough to
// follow a bias field and the difference of grey and white matter between scanners, not the anatomy.
constexpr int boxRadius = 5;
constexpr int boxPasses = 3;
// Three steps of a 6-neighbour cross close the head mask over sulci and the gaps between the brain and
// its skull.
constexpr int closingSteps = 3;
// The share of the pairs that differ most, left out: a lesion or a cut on one side takes a few percent
// of the head, a plane off the midline mismatches most of it.
constexpr double leftOutShare = 0.2;
// Fewer pairs than this (a 2 mm grid: 8 cm³) judge nothing.
constexpr std::size_t fewestPairs = 1000;

struct Grid {
    int nx;
    int ny;
    int nz;
    std::size_t index(int i, int j, int k) const
    {
        return (static_cast<std::size_t>(k) * static_cast<std::size_t>(ny) + static_cast<std::size_t>(j)) *
                   static_cast<std::size_t>(nx) +
               static_cast<std::size_t>(i);
    }
};

// `own` becomes the smaller of itself and one step beyond `neighbour`, element by element over `count`.
void stepBeyond(unsigned char* own, const unsigned char* neighbour, std::size_t count)
{
    for (std::size_t n = 0; n < count; n++) {
        const unsigned char beyond = static_cast<unsigned char>(neighbour[n] + 1);
        own[n] = own[n] < beyond ? own[n] : beyond;
    }
}

// How many 6-neighbour steps each voxel lies from the nearest voxel of `from` (its city-block distance),
// up to `cap` (at most 254). The distance is a sum of one per axis, so one forward and one backward pass
// along each axis in turn give it exactly. Outside the grid is never part of `from`.
std::vector<unsigned char> stepsFrom(const std::vector<unsigned char>& from, const Grid& grid, unsigned char cap)
{
    std::vector<unsigned char> steps(from.size());
    for (std::size_t n = 0; n < from.size(); n++) {
        steps[n] = from[n] != 0 ? 0 : cap;
    }
    unsigned char* all = steps.data();
    const std::size_t row = static_cast<std::size_t>(grid.nx);
    const std::size_t slice = row * static_cast<std::size_t>(grid.ny);
    // Along k and j a pass takes whole slices and rows at once.
    for (std::size_t k = 1; k < static_cast<std::size_t>(grid.nz); k++) {
        stepBeyond(all + k * slice, all + (k - 1) * slice, slice);
    }
    for (std::size_t k = static_cast<std::size_t>(grid.nz) - 1; k > 0; k--) {
        stepBeyond(all + (k - 1) * slice, all + k * slice, slice);
    }
    for (std::size_t first = 0; first < steps.size(); first += slice) {
        for (std::size_t j = 1; j < static_cast<std::size_t>(grid.ny); j++) {
            stepBeyond(all + first + j * row, all + first + (j - 1) * row, row);
        }
        for (std::size_t j = static_cast<std::size_t>(grid.ny) - 1; j > 0; j--) {
            stepBeyond(all + first + (j - 1) * row, all + first + j * row, row);
        }
    }
    for (std::size_t first = 0; first < steps.size(); first += row) {
        for (std::size_t n = first + 1; n < first + row; n++) {
            stepBeyond(all + n, all + n - 1, 1);
        }
        for (std::size_t n = first + row - 1; n > first; n--) {
            stepBeyond(all + n - 1, all + n, 1);
        }
    }
    return steps;
}

// Sets every voxel that lies between voxels of the mask along each of the three axes: the holes a
// closed head encloses (the ventricles, dark fluid the threshold leaves out), and no concavity that is
// open along an axis.
void fillHoles(std::vector<unsigned char>& mask, const Grid& grid)
{
    const std::size_t row = static_cast<std::size_t>(grid.nx);
    const std::size_t slice = row * static_cast<std::size_t>(grid.ny);
    // Per row, per column of a slice and per column through the slices: the first and last set voxel.
    std::vector<unsigned char> between(mask.size(), 0);
    for (std::size_t first = 0; first < mask.size(); first += row) {
        std::size_t low = first + row, high = first;
        for (std::size_t n = first; n < first + row; n++) {
            if (mask[n] != 0) {
                low = std::min(low, n);
                high = n;
            }
        }
        for (std::size_t n = low; n <= high && n < first + row; n++) {
            between[n] = 1;
        }
    }
    const auto keepBetweenAlong = [&](std::size_t lineCount, std::size_t length, std::size_t stride,
                                      const auto& firstOf) {
        std::vector<int> low(lineCount), high(lineCount);
        for (std::size_t line = 0; line < lineCount; line++) {
            low[line] = static_cast<int>(length);
            high[line] = -1;
        }
        for (std::size_t step = 0; step < length; step++) {
            for (std::size_t line = 0; line < lineCount; line++) {
                if (mask[firstOf(line) + step * stride] != 0) {
                    low[line] = std::min(low[line], static_cast<int>(step));
                    high[line] = static_cast<int>(step);
                }
            }
        }
        for (std::size_t step = 0; step < length; step++) {
            for (std::size_t line = 0; line < lineCount; line++) {
                const int at = static_cast<int>(step);
                if (at < low[line] || at > high[line]) {
                    between[firstOf(line) + step * stride] = 0;
                }
            }
        }
    };
    // Along j, slice by slice; along k, over all columns of the grid.
    for (int k = 0; k < grid.nz; k++) {
        const std::size_t sliceFirst = static_cast<std::size_t>(k) * slice;
        keepBetweenAlong(row, static_cast<std::size_t>(grid.ny), row,
                         [sliceFirst](std::size_t line) { return sliceFirst + line; });
    }
    keepBetweenAlong(slice, static_cast<std::size_t>(grid.nz), slice, [](std::size_t line) { return line; });
    for (std::size_t n = 0; n < mask.size(); n++) {
        mask[n] = mask[n] != 0 || between[n] != 0 ? 1 : 0;
    }
}

// The head: voxels above the grid's Otsu threshold, closed, holes filled; nothing for a grid without one.
std::optional<std::vector<unsigned char>> headOnGrid(const std::vector<short>& image, const Grid& grid)
{
    int count = 0;
    const std::optional<std::vector<short>> threshold =
        thresholdImageOtsu(image.data(), static_cast<int>(image.size()), count);
    if (!threshold || count == 0) {
        return std::nullopt;
    }
    // Closing: grown by the steps, then shrunk by as many from the background the growing left. Outside
    // the grid is no background, so that a head the field of view cuts keeps its cut face.
    std::vector<unsigned char> mask(threshold->begin(), threshold->end());
    const std::vector<unsigned char> toHead = stepsFrom(mask, grid, closingSteps + 1);
    for (std::size_t n = 0; n < mask.size(); n++) {
        mask[n] = toHead[n] > closingSteps ? 1 : 0;  // now the background left after growing
    }
    const std::vector<unsigned char> toBackground = stepsFrom(mask, grid, closingSteps + 1);
    for (std::size_t n = 0; n < mask.size(); n++) {
        mask[n] = toBackground[n] > closingSteps ? 1 : 0;
    }
    fillHoles(mask, grid);
    return mask;
}

// The mean over the box about each row of `rowCount` rows of `length` values stored one after the other
// (the part of the box inside the grid): a window sum slid along the rows, each row at once.
void boxAcrossRows(float* rows, std::size_t rowCount, std::size_t length, std::vector<float>& copy,
                   std::vector<double>& sum)
{
    copy.assign(rows, rows + rowCount * length);
    sum.assign(length, 0.0);
    const auto add = [&](std::size_t rowIndex, double sign) {
        const float* added = copy.data() + rowIndex * length;
        for (std::size_t n = 0; n < length; n++) {
            sum[n] += sign * added[n];
        }
    };
    const std::size_t radius = boxRadius;
    for (std::size_t r = 0; r < std::min(radius, rowCount); r++) {
        add(r, 1.0);
    }
    for (std::size_t r = 0; r < rowCount; r++) {
        if (r + radius < rowCount) {
            add(r + radius, 1.0);
        }
        if (r > radius) {
            add(r - radius - 1, -1.0);
        }
        const double count =
            static_cast<double>(std::min(r + radius, rowCount - 1) + 1 - (r > radius ? r - radius : 0));
        float* out = rows + r * length;
        for (std::size_t n = 0; n < length; n++) {
            out[n] = static_cast<float>(sum[n] / count);
        }
    }
}

// The same along the rows themselves (the i axis), by running sums.
void boxAlongRows(std::vector<float>& values, std::size_t length)
{
    std::vector<double> sums(length + 1);
    const std::size_t radius = boxRadius;
    for (std::size_t first = 0; first < values.size(); first += length) {
        sums[0] = 0.0;
        for (std::size_t n = 0; n < length; n++) {
            sums[n + 1] = sums[n] + values[first + n];
        }
        for (std::size_t n = 0; n < length; n++) {
            const std::size_t low = n > radius ? n - radius : 0, high = std::min(length, n + radius + 1);
            values[first + n] = static_cast<float>((sums[high] - sums[low]) / static_cast<double>(high - low));
        }
    }
}

std::vector<float> smoothed(std::vector<float> values, const Grid& grid)
{
    const std::size_t row = static_cast<std::size_t>(grid.nx);
    const std::size_t slice = row * static_cast<std::size_t>(grid.ny);
    std::vector<float> copy;
    std::vector<double> sum;
    for (int pass = 0; pass < boxPasses; pass++) {
        boxAlongRows(values, row);
        for (std::size_t first = 0; first < values.size(); first += slice) {
            boxAcrossRows(values.data() + first, static_cast<std::size_t>(grid.ny), row, copy, sum);
        }
        boxAcrossRows(values.data(), static_cast<std::size_t>(grid.nz), slice, copy, sum);
    }
    return values;
}

struct Moments {
    double mean = 0.0;
    double deviation = 0.0;
};

Moments momentsOf(const std::vector<double>& values)
{
    double sum = 0.0;
    for (const double value : values) {
        sum += value;
    }
    Moments moments;
    moments.mean = sum / static_cast<double>(values.size());
    double squares = 0.0;
    for (const double value : values) {
        squares += (value - moments.mean) * (value - moments.mean);
    }
    moments.deviation = std::sqrt(squares / static_cast<double>(values.size()));
    return moments;
}

}  // namespace

double robustReflectionCorrelationOnGrid(const std::vector<short>& image, const dim& geometry)
{
    const Grid grid{geometry.nx, geometry.ny, geometry.nz};
    const std::optional<std::vector<unsigned char>> head = headOnGrid(image, grid);
    if (!head) {
        return 0.0;
    }
    // Each voxel over the smoothed grid about it, so that a bias field, or a contrast of grey and white
    // matter that differs from side to side, divides out. The scalp's edge, darkened by the background
    // smoothed into it, is darkened alike on both sides.
    const std::vector<float> smooth = smoothed(std::vector<float>(image.begin(), image.end()), grid);
    std::vector<double> near, far;
    for (int k = grid.nz / 2 + 1; k < grid.nz; k++) {
        const int mirrorK = grid.nz - 1 - k;
        for (int j = 0; j < grid.ny; j++) {
            for (int i = 0; i < grid.nx; i++) {
                const std::size_t n = grid.index(i, j, k), m = grid.index(i, j, mirrorK);
                if ((*head)[n] != 0 && (*head)[m] != 0 && smooth[n] > 0.0f && smooth[m] > 0.0f) {
                    near.push_back(image[n] / static_cast<double>(smooth[n]));
                    far.push_back(image[m] / static_cast<double>(smooth[m]));
                }
            }
        }
    }
    if (near.size() < fewestPairs) {
        return 0.0;
    }
    const Moments nearMoments = momentsOf(near), farMoments = momentsOf(far);
    if (!(nearMoments.deviation > 0.0 && farMoments.deviation > 0.0)) {
        return 0.0;
    }
    std::vector<double> difference(near.size());
    for (std::size_t n = 0; n < near.size(); n++) {
        near[n] = (near[n] - nearMoments.mean) / nearMoments.deviation;
        far[n] = (far[n] - farMoments.mean) / farMoments.deviation;
        difference[n] = std::fabs(near[n] - far[n]);
    }
    // The largest difference kept; the pairs are then summed in grid order, whatever order the selection
    // leaves behind.
    std::vector<double> ordered = difference;
    const std::size_t kept = near.size() - static_cast<std::size_t>(leftOutShare * static_cast<double>(near.size()));
    std::nth_element(ordered.begin(), ordered.begin() + static_cast<std::ptrdiff_t>(kept - 1), ordered.end());
    const double largestKept = ordered[kept - 1];
    double count = 0.0, sumNear = 0.0, sumFar = 0.0;
    for (std::size_t n = 0; n < near.size(); n++) {
        if (difference[n] <= largestKept) {
            count += 1.0;
            sumNear += near[n];
            sumFar += far[n];
        }
    }
    const double meanNear = sumNear / count, meanFar = sumFar / count;
    double products = 0.0, squaresNear = 0.0, squaresFar = 0.0;
    for (std::size_t n = 0; n < near.size(); n++) {
        if (difference[n] <= largestKept) {
            products += (near[n] - meanNear) * (far[n] - meanFar);
            squaresNear += (near[n] - meanNear) * (near[n] - meanNear);
            squaresFar += (far[n] - meanFar) * (far[n] - meanFar);
        }
    }
    const double squares = squaresNear * squaresFar;
    // A perfect match may round a hair beyond 1.
    return squares > 0.0 ? std::clamp(products / std::sqrt(squares), -1.0, 1.0) : 0.0;
}

double robustReflectionCorrelation(const short* volume, const dim& geometry, const Matrix4& tmsp)
{
    // The grid spans the volume's box as the plane's frame sees it, its middle slice on the plane.
    const std::array<float, 3> half = {(geometry.nx - 1) * 0.5f * geometry.dx, (geometry.ny - 1) * 0.5f * geometry.dy,
                                       (geometry.nz - 1) * 0.5f * geometry.dz};
    std::array<float, 3> reach = {0.0f, 0.0f, 0.0f};
    for (int corner = 0; corner < 8; corner++) {
        const std::array<float, 3> point = {(corner & 1) ? half[0] : -half[0], (corner & 2) ? half[1] : -half[1],
                                            (corner & 4) ? half[2] : -half[2]};
        for (int row = 0; row < 3; row++) {
            const float mapped = tmsp[static_cast<std::size_t>(row * 4)] * point[0] +
                                 tmsp[static_cast<std::size_t>(row * 4 + 1)] * point[1] +
                                 tmsp[static_cast<std::size_t>(row * 4 + 2)] * point[2] +
                                 tmsp[static_cast<std::size_t>(row * 4 + 3)];
            reach[static_cast<std::size_t>(row)] = std::max(reach[static_cast<std::size_t>(row)], std::fabs(mapped));
        }
    }
    const auto count = [](float reachMm) { return 2 * static_cast<int>(std::ceil(reachMm / gridStepMm)) + 1; };
    const dim grid{count(reach[0]), count(reach[1]), count(reach[2]), 1, gridStepMm, gridStepMm, gridStepMm, 0.0f};
    Matrix4 gridToVolume = inv4(tmsp.data());
    const std::vector<short> image = resliceImage(volume, geometry, grid, gridToVolume.data(), interpolationTrilinear);
    return robustReflectionCorrelationOnGrid(image, grid);
}
