#include "landmarks/brain_above_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "resample/trilinear_points.h"

namespace {

// The window of the mid-sagittal plane, in 1 mm pixels: u ahead of the AC-PC midpoint, v above it.
constexpr int reachAhead = 150;
constexpr int reachUp = 130;
constexpr int columns = 2 * reachAhead + 1;
constexpr int rows = 2 * reachUp + 1;
constexpr std::array<float, 4> acrossPlaneMm = {-1.5f, -0.5f, 0.5f, 1.5f};
constexpr int closingSteps = 3;
// A dome above the line that meets the edge of the volume or window along more than this many times the
// square root of its area is cut too much to say where its centre lies. Right results of moved copies
// whose corners the volume cuts meet it along up to 1.6 times.
constexpr double cutDomeContact = 2.5;

using Pixels = std::vector<unsigned char>;

std::size_t pixel(int column, int row) { return static_cast<std::size_t>(row) * columns + column; }

// A quarter of the median of the head's voxels, counted in a histogram of their 16-bit values.
double brainThreshold(const std::vector<short>& voxels, const std::vector<short>& headMask)
{
    std::vector<std::uint32_t> counts(65536, 0);
    std::uint64_t total = 0;
    for (std::size_t index = 0; index < voxels.size(); index++) {
        if (headMask[index] != 0) {
            counts[static_cast<std::size_t>(voxels[index] + 32768)]++;
            total++;
        }
    }
    std::uint64_t seen = 0;
    for (std::size_t value = 0; value < counts.size(); value++) {
        seen += counts[value];
        if (2 * seen >= total) {
            return 0.25 * (static_cast<double>(value) - 32768.0);
        }
    }
    return 0.0;
}

// The plane's pixels as brain (1) or not, and those whose centre lies outside the volume.
struct SampledPlane {
    Pixels brain = Pixels(static_cast<std::size_t>(columns) * rows, 0);
    Pixels outside = Pixels(static_cast<std::size_t>(columns) * rows, 0);
};

SampledPlane samplePlane(const InputVolume& volume, const Matrix4& acpc, double threshold)
{
    // AC-PC mm (x posterior, y inferior, z left) -> voxel indices: the rigid inverse, then the grid.
    const dim& grid = volume.grid;
    const auto toVoxel = [&](double ahead, double up, double across, float* voxel) {
        const double p[3] = {-ahead - acpc[3], -up - acpc[7], across - acpc[11]};
        const double sizes[3] = {grid.dx, grid.dy, grid.dz};
        const int counts[3] = {grid.nx, grid.ny, grid.nz};
        for (int axis = 0; axis < 3; axis++) {
            const double centred =
                acpc[static_cast<std::size_t>(axis)] * p[0] + acpc[static_cast<std::size_t>(4 + axis)] * p[1] +
                acpc[static_cast<std::size_t>(8 + axis)] * p[2];
            voxel[axis] = static_cast<float>(centred / sizes[axis] + (counts[axis] - 1) / 2.0);
        }
    };
    SampledPlane plane;
    std::vector<float> xs(columns), ys(columns), zs(columns);
    std::vector<short> samples(columns);
    std::vector<double> sums(columns);
    for (int row = 0; row < rows; row++) {
        const double up = row - reachUp;
        std::fill(sums.begin(), sums.end(), 0.0);
        for (const float across : acrossPlaneMm) {
            for (int column = 0; column < columns; column++) {
                float voxel[3];
                toVoxel(column - reachAhead, up, across, voxel);
                xs[static_cast<std::size_t>(column)] = voxel[0];
                ys[static_cast<std::size_t>(column)] = voxel[1];
                zs[static_cast<std::size_t>(column)] = voxel[2];
            }
            sampleTrilinearPoints(xs.data(), ys.data(), zs.data(), columns, volume.voxels.data(), grid.nx, grid.ny,
                                  grid.nz, samples.data());
            for (int column = 0; column < columns; column++) {
                sums[static_cast<std::size_t>(column)] += samples[static_cast<std::size_t>(column)];
            }
        }
        for (int column = 0; column < columns; column++) {
            float voxel[3];
            toVoxel(column - reachAhead, up, 0.0, voxel);
            const bool inside = voxel[0] >= 0.0f && voxel[0] <= grid.nx - 1 && voxel[1] >= 0.0f &&
                                voxel[1] <= grid.ny - 1 && voxel[2] >= 0.0f && voxel[2] <= grid.nz - 1;
            plane.outside[pixel(column, row)] = inside ? 0 : 1;
            plane.brain[pixel(column, row)] = sums[static_cast<std::size_t>(column)] / 4.0 > threshold ? 1 : 0;
        }
    }
    return plane;
}

// One step of dilation (grow) or erosion (shrink) by the four-neighbour cross. Outside the window counts
// as not brain when growing and as brain when shrinking, so that a brain reaching the window's edge keeps
// its pixels there and meets the edge.
Pixels crossStep(const Pixels& pixels, bool grow)
{
    Pixels result(pixels.size(), 0);
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns; column++) {
            const auto at = [&](int c, int r) {
                const bool inWindow = c >= 0 && c < columns && r >= 0 && r < rows;
                return inWindow ? pixels[pixel(c, r)] != 0 : !grow;
            };
            const bool centre = at(column, row);
            const bool any = centre || at(column - 1, row) || at(column + 1, row) || at(column, row - 1) ||
                             at(column, row + 1);
            const bool all = centre && at(column - 1, row) && at(column + 1, row) && at(column, row - 1) &&
                             at(column, row + 1);
            result[pixel(column, row)] = (grow ? any : all) ? 1 : 0;
        }
    }
    return result;
}

// The four-connected parts of the pixels equal to `value`, each pixel labelled with its part's number
// (from 1; 0 for the other pixels); returns the labels and each part's size.
std::pair<std::vector<int>, std::vector<std::size_t>> connectedParts(const Pixels& pixels, unsigned char value)
{
    std::vector<int> labels(pixels.size(), 0);
    std::vector<std::size_t> sizes(1, 0);
    std::vector<std::size_t> stack;
    for (std::size_t start = 0; start < pixels.size(); start++) {
        if (pixels[start] != value || labels[start] != 0) {
            continue;
        }
        const int label = static_cast<int>(sizes.size());
        sizes.push_back(0);
        labels[start] = label;
        stack.push_back(start);
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            sizes.back()++;
            const int column = static_cast<int>(at % columns);
            const int row = static_cast<int>(at / columns);
            const std::array<std::pair<int, int>, 4> neighbours = {
                {{column - 1, row}, {column + 1, row}, {column, row - 1}, {column, row + 1}}};
            for (const auto& [c, r] : neighbours) {
                if (c >= 0 && c < columns && r >= 0 && r < rows && pixels[pixel(c, r)] == value &&
                    labels[pixel(c, r)] == 0) {
                    labels[pixel(c, r)] = label;
                    stack.push_back(pixel(c, r));
                }
            }
        }
    }
    return {labels, sizes};
}

// The largest brain part, its holes (background parts that do not reach the window's edge) filled.
Pixels largestPartFilled(const Pixels& brain)
{
    const auto [labels, sizes] = connectedParts(brain, 1);
    const auto largest = std::max_element(sizes.begin() + 1, sizes.end());
    Pixels part(brain.size(), 0);
    if (largest == sizes.end()) {
        return part;
    }
    const int kept = static_cast<int>(largest - sizes.begin());
    for (std::size_t index = 0; index < part.size(); index++) {
        part[index] = labels[index] == kept ? 1 : 0;
    }
    const auto [holes, holeSizes] = connectedParts(part, 0);
    std::vector<bool> reachesEdge(holeSizes.size(), false);
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns; column++) {
            if (row == 0 || row == rows - 1 || column == 0 || column == columns - 1) {
                reachesEdge[static_cast<std::size_t>(holes[pixel(column, row)])] = true;
            }
        }
    }
    for (std::size_t index = 0; index < part.size(); index++) {
        if (part[index] == 0 && !reachesEdge[static_cast<std::size_t>(holes[index])]) {
            part[index] = 1;
        }
    }
    return part;
}

// brainAboveLine with the brain's threshold given.
std::optional<BrainAboveLine> brainAboveLineOver(const InputVolume& volume, const Matrix4& acpc, double threshold)
{
    const SampledPlane plane = samplePlane(volume, acpc, threshold);
    Pixels closed = plane.brain;
    for (int step = 0; step < closingSteps; step++) {
        closed = crossStep(closed, true);
    }
    for (int step = 0; step < closingSteps; step++) {
        closed = crossStep(closed, false);
    }
    const Pixels brain = largestPartFilled(closed);
    BrainAboveLine found;
    double aheadSum = 0.0;
    double upSum = 0.0;
    int edgeContact = 0;  // pixels above the line on the window's edge or beside the volume's
    for (int row = 0; row < rows; row++) {
        for (int column = 0; column < columns; column++) {
            if (brain[pixel(column, row)] == 0) {
                continue;
            }
            found.wholeAreaMm2 += 1.0;
            if (row <= reachUp) {
                continue;  // at or below the line
            }
            const bool atEdge = row == rows - 1 || column == 0 || column == columns - 1 ||
                                plane.outside[pixel(column, row)] != 0 ||
                                plane.outside[pixel(column, row + 1 < rows ? row + 1 : row)] != 0 ||
                                plane.outside[pixel(column > 0 ? column - 1 : column, row)] != 0 ||
                                plane.outside[pixel(column + 1 < columns ? column + 1 : column, row)] != 0;
            edgeContact += atEdge ? 1 : 0;
            found.areaMm2 += 1.0;
            aheadSum += column - reachAhead;
            upSum += row - reachUp;
        }
    }
    if (found.areaMm2 > 0.0) {
        const double size = std::sqrt(found.areaMm2);
        if (edgeContact > cutDomeContact * size) {
            return std::nullopt;
        }
        found.centreAhead = aheadSum / found.areaMm2 / size;
        found.centreHeight = upSum / found.areaMm2 / size;
    }
    return found;
}

}  // namespace

std::optional<BrainAboveLine> brainAboveLine(const InputVolume& volume, const Matrix4& acpc,
                                             const std::vector<short>& headMask)
{
    return brainAboveLineOver(volume, acpc, brainThreshold(volume.voxels, headMask));
}

std::optional<std::array<float, 2>> levelAcpcMidpointFromBrain(const InputVolume& volume, const Matrix4& planeFrame,
                                                             const std::vector<short>& headMask)
{
    // The dome of right results (confidence.cpp's levels): its centre behind the midpoint and above it,
    // over the square root of its area.
    constexpr double centreAhead = -0.05;
    constexpr double centreHeight = 0.33;
    constexpr double settled = 0.005;
    constexpr int moves = 30;
    const double threshold = brainThreshold(volume.voxels, headMask);
    std::array<float, 2> middle = {0.0f, 0.0f};
    for (int move = 0; move < moves; move++) {
        Matrix4 frame = planeFrame;
        frame[3] -= middle[0];
        frame[7] -= middle[1];
        const std::optional<BrainAboveLine> brain = brainAboveLineOver(volume, frame, threshold);
        if (!brain) {
            return std::nullopt;
        }
        if (brain->areaMm2 < smallestBrainAboveMm2) {
            middle[1] += 10.0f;  // the line near or above the top of the brain: lower it
            continue;
        }
        const double size = std::sqrt(brain->areaMm2);
        const double aheadError = brain->centreAhead - centreAhead;
        const double heightError = brain->centreHeight - centreHeight;
        if (std::fabs(aheadError) < settled && std::fabs(heightError) < settled) {
            return middle;
        }
        // x runs posterior and y inferior. Moving the line ahead moves the centre behind it by as much, but
        // moving it down raises the centre's height over the dome's size by only about a sixth of the move
        // over that size (a half disc's segments), hence the larger step; both damped, since the dome
        // changes with the line.
        middle[0] -= static_cast<float>(0.5 * aheadError * size);
        middle[1] -= static_cast<float>(3.0 * heightError * size);
    }
    return std::nullopt;
}
